// The whole game from a first start, in the desktop game under Xvfb, through the automation
// channel (real aims and taps): the home scene asks for consent, its play button takes a new
// player straight into level 1, which is played to a win; closing the win popup goes to the map,
// where the fox walks from level 1 to level 2 and level 1 shows its stars; level 1 is started
// again from its button on the map; a second run opens on the home scene, whose play button now
// goes to the same map. Prints "N passed, M failed".
//   node desktop_level1.mjs GAME SCREENSHOT_DIR
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const top = st => st.popups[st.popups.length - 1];
const near = (a, b, d) => a && b && Math.hypot(a[0] - b[0], a[1] - b[1]) < d;
const button = (st, n) => st.map && st.map.buttons.find(b => b.level === n);

// A tap that lands while a popup is still opening can miss its button on a busy machine: tap
// again (a finger would) until `done` holds.
async function tapUntil(run, name, done, frames = 150) {
  let s = null;
  for (let attempt = 0; attempt < 4; ++attempt) {
    await run.g.send(`tapobj ${name}`);
    s = await run.until(done, frames);
    if (done(s)) return s;
  }
  return s;
}

const run = startGameSession(game);
const { g, state, until } = run;

// First start: the home scene with the privacy consent.
let s = await until(st => st.scene === 'home' && st.popups.includes('Popups/PrivacyPolicyPopup'), 300);
check(s.scene === 'home', `the game opens on the home scene (got "${s.scene}")`);
check(s.popups.includes('Popups/PrivacyPolicyPopup'), 'a first start asks for consent');
await g.send('wait 40');
await g.send(`screenshot ${shots}/desktop-home-privacy.png`);
s = await tapUntil(run, 'AgreeButton', st => st.popups.length === 0);
check(s.popups.length === 0, 'the consent is given');
check(Array.isArray(s.game.boosters) && s.game.boosters.every(n => n === 3), `three of each booster to start with (${s.game.boosters})`);
await g.send(`screenshot ${shots}/desktop-home.png`);

// The play button takes a new player straight into level 1.
s = await tapUntil(run, 'PlayButton', st => st.scene === 'game' && st.game.level === 1 &&
                   st.popups.includes('Popups/TutorialPopup'), 300);
check(s.scene === 'game' && s.game.level === 1, `a new player goes straight into level 1 (scene "${s.scene}", level ${s.game.level})`);
check(s.popups.includes('Popups/TutorialPopup'), 'level 1 shows the tutorial');
s = await tapUntil(run, 'OkButton', st => st.popups.length === 0 && st.game.canShoot);
check(s.game.canShoot, 'the tutorial closes and the first shot is allowed');

s = await playToVerdict({
  state,
  drag: (x1, y1, x2, y2) => g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
  tap: name => g.send(`tapobj ${name}`),
  settle: () => g.send('wait 20'),
  log: line => console.log(`     ${line}`),
});
check(s.game.won === true, `level 1 is won (score ${s.game.score})`);
s = await until(st => top(st) === 'Popups/WinPopup', 900);
check(top(s) === 'Popups/WinPopup', 'the win popup opens');
await g.send('wait 90');
await g.send(`screenshot ${shots}/desktop-level1-win.png`);
s = await state();
check(s.game.stars >= 1 && s.game.stars === s.game.winStars, `stars stored for level 1: ${s.game.stars} (popup shows ${s.game.winStars})`);
check(s.game.nextLevel === 2, `the next level is 2 (got ${s.game.nextLevel})`);
const stars = s.game.stars;

// Closing the win popup goes to the map: the fox walks from level 1 to level 2.
s = await tapUntil(run, 'CloseButton', st => st.scene === 'map' && st.map && st.map.buttons && st.map.buttons.length > 0, 300);
check(s.scene === 'map', `closing the win popup goes to the map (got "${s.scene}")`);
const one = button(s, 1), two = button(s, 2);
check(one && one.state === 'played' && one.stars === stars, `level 1 shows its ${stars} stars (${one && one.state}, ${one && one.stars})`);
check(two && two.state === 'current', `level 2 is the current level (${two && two.state})`);
check(s.map.avatar && !s.map.avatar.floating && near(s.map.avatar.at, one && one.at, 90),
      `the fox starts at level 1 (${s.map.avatar && s.map.avatar.at} by ${one && one.at})`);
s = await until(st => st.map && st.map.avatar && st.map.avatar.floating, 300);
check(s.map.avatar.floating && near(s.map.avatar.at, button(s, 2).at, 90),
      `then walks to level 2 and bobs there (${s.map.avatar.at} by ${button(s, 2).at})`);
s = await until(st => top(st) === 'Popups/StartGamePopup', 300);
check(top(s) === 'Popups/StartGamePopup', 'on arrival the map offers level 2');
await g.send('wait 40');
await g.send(`screenshot ${shots}/desktop-map-after-win.png`);
s = await tapUntil(run, 'CloseButton', st => st.popups.length === 0);

// Level 1 again, from its button on the map.
const at = button(s, 1).at;
await g.send(`tap ${at[0]} ${at[1]}`);
s = await until(st => top(st) === 'Popups/StartGamePopup', 200);
check(top(s) === 'Popups/StartGamePopup', 'a played level opens its start popup from the map');
s = await tapUntil(run, 'PlayButton', st => st.scene === 'game' && st.game.level === 1, 300);
check(s.scene === 'game' && s.game.level === 1, `and its play button starts level 1 (level ${s.game.level})`);
await g.send('quit');
check(await g.exited === 0, 'quits cleanly');

// A second run: home, then the same map.
const again = startGameSession(game);
s = await again.until(st => st.scene === 'home', 300);
await again.g.send('wait 30');
s = await again.state();
check(s.scene === 'home' && s.popups.length === 0, `a second start opens on the home scene with nothing to accept (${s.popups})`);
s = await tapUntil(again, 'PlayButton', st => st.scene === 'map' && st.map && st.map.buttons && st.map.buttons.length > 0, 300);
check(s.scene === 'map', `its play button goes to the map now (got "${s.scene}")`);
const one2 = button(s, 1), two2 = button(s, 2);
check(one2 && one2.state === 'played' && one2.stars === stars && two2 && two2.state === 'current',
      'the map shows the same progress');
await again.g.send('quit');
await again.g.exited;
console.log(`desktop level 1: ${passed} passed, ${failed} failed (stars ${stars})`);
process.exit(failed ? 1 : 0);
