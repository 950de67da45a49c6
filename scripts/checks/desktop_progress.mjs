// The progress a player earns survives the game going away at the worst moment, and leaving
// costs a life only while a level is at stake. Against the real game in a window under Xvfb:
//   1. level 1 is won and the process is SIGKILLed at once (leftover shots still exploding, or
//      the win popup not yet open): the next start has level 1's win, stars and best score;
//   2. level 2 is won and the game is closed (SIGTERM, as the platform closes it) at the win
//      popup: no life is taken;
//   3. level 3 is closed in the middle: one life is taken.
// Prints "N passed, M failed".   node desktop_progress.mjs GAME SCREENSHOT_DIR
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

function open() {
  return startGameSession(game, ['--automation', '--no-audio', '--scene', 'game']);
}

// Opens the game, clears the popups a level starts with and plays the level to its verdict.
async function playLevel(expected) {
  const run = open();
  let s = await run.until(st => st.game && st.game.level === expected && st.popups.length > 0);
  check(s.game && s.game.level === expected, `the game opens on level ${expected} (got ${s.game && s.game.level})`);
  if (expected === 1) {
    // Level 1 shows its tutorial two seconds in, after the goals. A tap while it still opens
    // can miss on a busy machine: tap again until it is gone.
    s = await run.until(st => st.popups.includes('Popups/TutorialPopup'));
    for (let attempt = 0; attempt < 4 && s.popups.includes('Popups/TutorialPopup'); ++attempt) {
      await run.g.send('tapobj OkButton');
      s = await run.until(st => !st.popups.includes('Popups/TutorialPopup'), 150);
    }
  }
  s = await run.until(st => st.popups.length === 0 && st.game.canShoot);
  return { run, s };
}

async function playToWin(run) {
  return playToVerdict({
    state: run.state,
    drag: (x1, y1, x2, y2) => run.g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
    tap: name => run.g.send(`tapobj ${name}`),
    settle: () => run.g.send('wait 20'),
    log: () => {},
  });
}

// 1. A win, then a crash before it is shown.
{
  const { run } = await playLevel(1);
  const s = await playToWin(run);
  check(s.game.won === true, `level 1 is won (score ${s.game.score}, shots left ${s.game.shotsLeft})`);
  const before = !s.popups.includes('Popups/WinPopup');
  run.g.kill('SIGKILL');
  await run.g.exited;
  check(before, `killed before the win popup opened${s.game.endSequence ? ', during the leftover shots' : ''}`);
}
let stars2 = 0;
{
  const run = open();
  const s = await run.until(st => st.game && st.game.level);
  check(s.game.nextLevel === 2, `after the kill the next level is 2 (got ${s.game.nextLevel})`);
  check(s.game.level === 2, `and the game opens on level 2 (got ${s.game.level})`);
  check(s.game.levelStars[0] >= 1, `level 1's stars were kept (${s.game.levelStars[0]})`);
  check(s.game.levelScores[0] > 0, `level 1's best score was kept (${s.game.levelScores[0]})`);
  await run.g.send('quit');
  await run.g.exited;
}

// 2. A win, then the game closed at the win popup.
{
  const { run } = await playLevel(2);
  const livesBefore = (await run.state()).game.lives;
  const s = await playToWin(run);
  check(s.game.won === true, 'level 2 is won');
  const w = await run.until(st => st.popups[st.popups.length - 1] === 'Popups/WinPopup', 900);
  check(w.popups.includes('Popups/WinPopup'), 'the win popup opens');
  check(w.game.stars >= 1 && w.game.bestScore === w.game.score, `level 2's stars (${w.game.stars}) and best score are stored`);
  stars2 = w.game.stars;
  run.g.kill('SIGTERM');
  const code = await run.g.exited;
  check(code === 0, `closing the game ends it cleanly (exit ${code})`);
  const again = open();
  const s2 = await again.until(st => st.game && st.game.level);
  check(s2.game.lives === livesBefore, `no life is taken for closing at the win popup (${livesBefore} -> ${s2.game.lives})`);
  check(s2.game.level === 3, `the next start opens level 3 (got ${s2.game.level})`);
  await again.g.send('quit');
  await again.g.exited;
}

// 3. The game closed in the middle of a level.
{
  const { run, s } = await playLevel(3);
  const livesBefore = s.game.lives;
  run.g.kill('SIGTERM');
  await run.g.exited;
  const again = open();
  const s2 = await again.until(st => st.game && st.game.level);
  check(s2.game.lives === livesBefore - 1, `closing in the middle of a level takes one life (${livesBefore} -> ${s2.game.lives})`);
  await again.g.send('quit');
  await again.g.exited;
}

console.log(`desktop progress: ${passed} passed, ${failed} failed (level 2 stars ${stars2})`);
process.exit(failed ? 1 : 0);
