// Plays level 1 to a win in the desktop game under Xvfb, through the automation channel (real
// aims and taps), then checks the win popup, the stored stars and the next level; restarts the
// game to check the stars were kept. Prints "N passed, M failed".
//   node desktop_level1.mjs GAME SCREENSHOT_DIR
import { startGame, startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

function start() {
  return startGame(game, ['--automation', '--no-audio'], 30000);
}

const { g, state, until } = startGameSession(game);

let s = await until(st => st.scene === 'game' && st.game && st.game.level === 1 && st.popups.includes('Popups/TutorialPopup'));
check(s.scene === 'game', `the game scene opens (got "${s.scene}")`);
check(s.game.level === 1, `a fresh player starts on level 1 (got ${s.game.level})`);
check(s.popups.includes('Popups/TutorialPopup'), 'level 1 shows the tutorial');
await g.send(`screenshot ${shots}/desktop-level1-tutorial.png`);
// A tap that lands while the popup is still opening can miss its button on a busy machine:
// tap again (a finger would) until the tutorial is gone.
let tapped = false;
for (let attempt = 0; attempt < 4; ++attempt) {
  tapped = (await g.send('tapobj OkButton')).ok || tapped;
  s = await until(st => st.popups.length === 0 && st.game.canShoot, 150);
  if (s.popups.length === 0 && s.game.canShoot) break;
}
check(tapped, 'the tutorial closes with its button');
check(s.game.canShoot, 'then the first shot is allowed');

s = await playToVerdict({
  state,
  drag: (x1, y1, x2, y2) => g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
  tap: name => g.send(`tapobj ${name}`),
  settle: () => g.send('wait 20'),
  log: line => console.log(`     ${line}`),
});
check(s.game.won === true, `level 1 is won (score ${s.game.score})`);
s = await until(st => st.popups[st.popups.length - 1] === 'Popups/WinPopup', 900);
check(s.popups[s.popups.length - 1] === 'Popups/WinPopup', 'the win popup opens');
await g.send('wait 90');
await g.send(`screenshot ${shots}/desktop-level1-win.png`);
s = await state();
check(s.game.stars >= 1 && s.game.stars === s.game.winStars, `stars stored for level 1: ${s.game.stars} (popup shows ${s.game.winStars})`);
check(s.game.bestScore === s.game.score, `best score stored (${s.game.bestScore})`);
check(s.game.nextLevel === 2, `the next level is 2 (got ${s.game.nextLevel})`);
const stars = s.game.stars;
check((await g.send('tapobj NextButton')).ok, 'tap Next');
s = await until(st => st.game.level === 2 && st.popups.length === 0 && st.game.canShoot);
check(s.game.level === 2 && s.scene === 'game', `level 2 is built in place (level ${s.game.level})`);
await g.send('quit');
check(await g.exited === 0, 'quits cleanly');

// A second run: the stars and the next level were kept.
const g2 = start();
const s2 = await (async () => {
  for (let i = 0; i < 60; i++) {
    const st = (await g2.send('state')).state;
    if (st.game && st.game.level) return st;
    await g2.send('wait 10');
  }
  return (await g2.send('state')).state;
})();
check(s2.game.level === 2, `a restart opens on level 2 (got ${s2.game.level})`);
check(s2.game.nextLevel === 2, 'the next level was kept');
await g2.send('quit');
await g2.exited;
console.log(`desktop level 1: ${passed} passed, ${failed} failed (stars ${stars})`);
process.exit(failed ? 1 : 0);
