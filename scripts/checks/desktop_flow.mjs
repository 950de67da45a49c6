// The game around the levels, in the real game in a window under Xvfb, as two sessions of one
// player:
//   1. a new player: the consent, Enter on the home screen into level 1, Escape closes the
//      tutorial, pauses, the pause popup's settings (the colour-blind switch shows at once),
//      Escape back out; the level is won and left for the map, whose Home and Settings buttons
//      work; the progress is reset after its question, coins and boosters kept;
//   2. the same player returning with one life (reset, so Play goes into level 1 again): a
//      restart that would leave none opens the lives popup; quitting takes the last life, and then neither the start popup's Play nor a level
//      button starts a level: the lives popup opens instead.
// Screenshots of the new buttons and popups go to the screenshot folder.
// Prints "N passed, M failed".   node desktop_flow.mjs GAME SCREENSHOT_DIR
import { spawnSync } from 'node:child_process';
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const top = st => st.popups[st.popups.length - 1];
const prefs = `${process.env.BUBBLEGROVE_DATA_DIR}/preferences.db`;

function open() {
  return startGameSession(game, ['--automation', '--no-audio']);
}

// A key or a tap, then frames until `done` holds (tried again while a popup still opens: a
// person presses again).
async function until(run, action, done, frames = 300) {
  let s = null;
  for (let attempt = 0; attempt < 3; ++attempt) {
    await run.g.send(action);
    s = await run.until(done, frames);
    if (done(s)) return s;
  }
  return s;
}
const shot = async (run, name) => { await run.g.send('wait 30'); await run.g.send(`screenshot ${shots}/${name}.png`); };

// 1. A new player's first session.
{
  const run = open();
  let s = await run.until(st => st.scene === 'home' && st.popups.includes('Popups/PrivacyPolicyPopup'));
  check(s.popups.includes('Popups/PrivacyPolicyPopup'), 'a new player is asked for consent');
  s = await until(run, 'tapobj AgreeButton', st => st.popups.length === 0);
  s = await until(run, 'key enter', st => st.scene === 'game' && st.game && st.game.level === 1, 600);
  check(s.scene === 'game' && s.game.level === 1, 'Enter on the home screen plays: a new player goes into level 1');
  s = await run.until(st => st.popups.includes('Popups/TutorialPopup'));
  s = await until(run, 'key back', st => !st.popups.includes('Popups/TutorialPopup'));
  check(!s.popups.includes('Popups/TutorialPopup'), 'Escape closes the tutorial');
  s = await run.until(st => st.popups.length === 0 && st.game.canShoot);
  s = await until(run, 'key back', st => top(st) === 'Popups/PausePopup');
  check(top(s) === 'Popups/PausePopup', 'Escape pauses the level');
  await shot(run, 'pause-popup-settings');
  s = await until(run, 'tapobj SettingsButton', st => top(st) === 'Popups/SettingsPopup');
  check(top(s) === 'Popups/SettingsPopup', 'the pause popup opens the settings');
  check(!s.objects.some(o => o.name === 'ResetProgressButton'), 'no progress reset in the middle of a level');
  s = await until(run, 'tapobj ColorBlindSlider', st => st.game.colourMarks === true, 60);
  check(s.game.colourMarks === true, 'the colour-blind switch takes effect in the level at once');
  await run.g.send('key back');
  await run.g.send('wait 40');
  await shot(run, 'level-colour-blind-live');
  s = await until(run, 'key back', st => st.popups.length === 0 && st.game.canShoot);
  check(s.popups.length === 0 && s.game.canShoot, 'Escape closes the settings, then the pause');

  s = await playToVerdict({
    state: run.state,
    drag: (x1, y1, x2, y2) => run.g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
    tap: name => run.g.send(`tapobj ${name}`),
    settle: () => run.g.send('wait 20'),
    log: () => {},
  });
  check(s.game.won === true, `level 1 is won (score ${s.game.score})`);
  s = await run.until(st => top(st) === 'Popups/WinPopup', 900);
  s = await until(run, 'key back', st => st.scene === 'map', 600);
  check(s.scene === 'map' && s.map.nextLevel === 2, 'Escape on the win popup leaves for the map, level 2 next');
  s = await run.until(st => top(st) === 'Popups/StartGamePopup');
  await shot(run, 'start-popup-boosters');
  s = await until(run, 'key back', st => st.popups.length === 0);
  check(s.popups.length === 0, 'Escape closes the start popup');
  await shot(run, 'map-home-settings');
  s = await until(run, 'key back', st => st.scene === 'home', 600);
  check(s.scene === 'home', 'Escape on the map goes back to the home screen');
  s = await until(run, 'tapobj PlayButton', st => st.scene === 'map', 600);
  check(s.scene === 'map', 'and Play goes to the map again');
  s = await run.until(st => top(st) === 'Popups/StartGamePopup');
  s = await until(run, 'key back', st => st.popups.length === 0);
  const before = s.services;
  s = await until(run, 'tapobj SettingsButton', st => top(st) === 'Popups/SettingsPopup');
  check(top(s) === 'Popups/SettingsPopup', 'the map opens the settings');
  s = await until(run, 'tapobj ResetProgressButton', st => top(st) === 'Popups/ConfirmationPopup');
  check(top(s) === 'Popups/ConfirmationPopup', 'reset asks first');
  await shot(run, 'reset-progress-question');
  s = await until(run, 'key back', st => top(st) === 'Popups/SettingsPopup');
  check(s.map.nextLevel === 2, 'Escape on the question keeps the progress');
  s = await until(run, 'tapobj ResetProgressButton', st => top(st) === 'Popups/ConfirmationPopup');
  s = await until(run, 'key enter', st => top(st) === 'Popups/AlertPopup');
  check(top(s) === 'Popups/AlertPopup', 'Enter says yes and the player is told');
  await shot(run, 'reset-progress-done');
  s = await until(run, 'key enter', st => top(st) === 'Popups/SettingsPopup');
  s = await until(run, 'key back', st => st.map && st.popups.length === 0 &&
                  (st.map.buttons.find(b => b.level === 1) || {}).state === 'current', 400);
  check(s.map && s.map.nextLevel === 1, `the map is built again at level 1 (next ${s.map && s.map.nextLevel})`);
  const stars = s.map.buttons.filter(b => b.stars > 0).length;
  check(stars === 0 && s.map.buttons.find(b => b.level === 2).state === 'locked', 'no stars are left, level 2 is locked again');
  check(s.services.coins === before.coins, `coins stay (${before.coins} -> ${s.services.coins})`);
  await run.g.send('quit');
  check(await run.g.exited === 0, 'the game closes cleanly');
}

// 2. The same player comes back with one life.
{
  const sql = "UPDATE preferences SET value = 1 WHERE key = 'num_lives'; DELETE FROM preferences WHERE key = 'next_life_time';";
  const r = spawnSync('sqlite3', [prefs, sql], { encoding: 'utf8' });
  check(r.status === 0, `the player has one life left${r.status ? ': ' + r.stderr : ''}`);
  const run = open();
  let s = await run.until(st => st.scene === 'home');
  // Reset, the player starts again as a new one: Play goes straight into level 1.
  s = await until(run, 'tapobj PlayButton', st => st.scene === 'game' && st.game && st.game.level === 1, 600);
  check(s.scene === 'game' && s.services.lives === 1, 'after the reset Play goes into level 1 again; one life is enough');
  s = await run.until(st => st.popups.includes('Popups/TutorialPopup'));
  s = await until(run, 'key back', st => st.popups.length === 0 && st.game.canShoot, 600);
  s = await until(run, 'key back', st => top(st) === 'Popups/PausePopup');
  s = await until(run, 'tapobj RestartButton', st => top(st) === 'Popups/BuyLivesPopup');
  check(top(s) === 'Popups/BuyLivesPopup' && s.services.lives === 1,
        'a restart that would leave no life opens the lives popup instead, nothing charged');
  await shot(run, 'restart-without-lives');
  s = await until(run, 'key back', st => top(st) === 'Popups/PausePopup');
  s = await until(run, 'tapobj QuitButton', st => top(st) === 'Popups/ConfirmationPopup');
  s = await until(run, 'tapobj YesButton', st => st.scene === 'map', 600);
  check(s.scene === 'map' && s.services.lives === 0, `quitting took the last life (${s.services.lives})`);
  s = await run.until(st => top(st) === 'Popups/StartGamePopup');
  s = await until(run, 'tapobj PlayButton', st => top(st) === 'Popups/BuyLivesPopup');
  check(top(s) === 'Popups/BuyLivesPopup' && s.scene === 'map', 'at 0 lives Play opens the lives popup');
  await shot(run, 'start-without-lives');
  s = await until(run, 'key back', st => top(st) === 'Popups/StartGamePopup');
  s = await until(run, 'key back', st => st.popups.length === 0);
  const level1 = s.map.buttons.find(b => b.level === 1);
  s = await until(run, `tap ${level1.at[0]} ${level1.at[1]}`, st => top(st) === 'Popups/BuyLivesPopup');
  check(top(s) === 'Popups/BuyLivesPopup', 'and so does a tap on a level');
  s = await until(run, 'key back', st => st.popups.length === 0);
  s = await until(run, 'key back', st => st.scene === 'home', 600);
  s = await until(run, 'key enter', st => st.scene === 'map', 600);
  check(s.scene === 'map', 'Enter at home with no life goes to the map, not into a level');
  await run.g.send('quit');
  await run.g.exited;
}

console.log(`desktop_flow: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
