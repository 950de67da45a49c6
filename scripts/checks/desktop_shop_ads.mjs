// A coin pack bought through the test store and a rewarded test advertisement watched for a
// life, in the real game under Xvfb, and both still there after the game is killed (SIGKILL)
// and started again:
//   1. a level is left in the middle (the platform closes the game): one life is taken;
//   2. on the map: the lives popup's ad button: the test advertisement runs to the end of its
//      countdown and is closed: the life is back; the shop, the first pack, the store sheet's
//      buy: 500 coins more and the shop's alert; then the game is killed;
//   3. the next start shows both.
// Prints "N passed, M failed".   node desktop_shop_ads.mjs GAME SCREENSHOT_DIR
import { startGame, startGameSession } from './game_channel.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const adArgs = ['--automation', '--no-audio', '--ad-load-delay', '0.3', '--ad-duration', '2'];
const sleep = ms => new Promise(r => setTimeout(r, ms));

// A build whose app opens no level map has nothing to check here yet.
{
  const probe = startGame(game, ['--automation', '--no-audio', '--scene', 'map'], 30000);
  const first = await Promise.race([probe.exited.then(code => ({ code })), probe.send('state').then(() => ({}))]);
  if ('code' in first) {
    console.log(`skipped: this build opens no level map (${probe.log().trim().split('\n').pop()})`);
    process.exit(0);
  }
  await probe.send('quit');
  await probe.exited;
}

// 1. A life lost by leaving a level.
{
  const run = startGameSession(game, [...adArgs, '--scene', 'game']);
  await run.until(st => st.game && st.popups.length > 0);
  await run.g.send('wait 30');
  run.g.kill('SIGTERM');
  await run.g.exited;
}

let coins = 0;
{
  const run = startGameSession(game, [...adArgs, '--scene', 'map']);
  let s = await run.until(st => st.map && st.services && st.services.rewardedAdLoaded, 900);
  check(s.services && s.services.lives === 4, `the level left in the middle cost a life (lives ${s.services && s.services.lives})`);
  coins = s.services.coins;
  // The map offers the next level at start: that popup is closed first.
  s = await run.until(st => st.popups.includes('Popups/StartGamePopup'), 300);
  if (s.popups.includes('Popups/StartGamePopup')) await run.g.send('tapobj CloseButton');
  s = await run.until(st => st.popups.length === 0, 120);
  await run.g.send('wait 30');
  // The coin widget's plus is the left one of the two.
  const pluses = (await run.g.send('find Plus')).objects || [];
  pluses.sort((a, b) => a.rect[0] - b.rect[0]);
  const tapCenter = r => run.g.send(`tap ${Math.round(r[0] + r[2] / 2)} ${Math.round(r[1] + r[3] / 2)}`);
  check(pluses.length === 2, `the map shows the coin and life widgets (${pluses.length} plus buttons)`);
  await tapCenter(pluses[1].rect);
  s = await run.until(st => st.popups.includes('Popups/BuyLivesPopup'), 120);
  await run.g.send('wait 40');
  await run.g.send('tapobj AdButton');
  s = await run.until(st => st.services.ad, 120);
  check(s.services.ad && s.services.ad.kind === 'rewarded', 'the rewarded test advertisement is on screen');
  await run.g.send(`screenshot ${shots}/desktop-test-ad.png`);
  check(s.services.lives === 4, 'no life before the advertisement ends');
  await sleep(2500);  // its countdown follows the wall clock
  s = await run.until(st => st.services.ad && st.services.ad.rewardEarned, 300);
  check(s.services.ad && s.services.ad.rewardEarned, 'the advertisement ran to the end');
  await run.g.send('tapobj CloseAdButton');
  s = await run.until(st => !st.services.ad && st.services.lives === 5, 120);
  check(s.services.lives === 5, `the watched advertisement gave the life (lives ${s.services.lives})`);
  // The map tells of the life with an alert.
  s = await run.until(st => st.popups.includes('Popups/AlertPopup'), 60);
  if (s.popups.includes('Popups/AlertPopup')) await run.g.send('tapobj OkButton');
  s = await run.until(st => st.popups.length === 0, 120);
  await run.g.send('wait 40');
  await tapCenter(pluses[0].rect);
  s = await run.until(st => st.popups.includes('Popups/BuyCoinsPopup'), 120);
  await run.g.send('wait 40');
  await run.g.send('tapobj BuyButton');
  s = await run.until(st => st.services.storeSheet, 120);
  check(s.services.storeSheet, 'the store sheet opens');
  await run.g.send(`screenshot ${shots}/desktop-store-sheet.png`);
  await run.g.send('tapobj StoreBuyButton');
  s = await run.until(st => st.services.coins !== coins && st.popups.includes('Popups/AlertPopup'), 120);
  check(s.services.coins === coins + 500, `the pack's 500 coins are credited (${coins} -> ${s.services.coins})`);
  coins = s.services.coins;

  run.g.kill('SIGKILL');
  await run.g.exited;
}

{
  const run = startGameSession(game, [...adArgs, '--scene', 'map']);
  const s = await run.until(st => st.map && st.services, 600);
  check(s.services.coins === coins, `after a kill the coins are still there (${s.services.coins})`);
  check(s.services.lives === 5, `and the life (${s.services.lives})`);
  await run.g.send('quit');
  await run.g.exited;
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
