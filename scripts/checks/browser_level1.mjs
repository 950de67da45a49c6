// Plays level 1 to a win in the web build in Debian's Chromium: a phone-sized page, real
// finger drags on the canvas (aims chosen from the field the game reports), then checks the
// win popup, the stored stars, the next level in place and after a page reload (browser
// storage). Prints "N passed, M failed".
//   node browser_level1.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

const phone = await openPhone(site);
const { page, logs } = phone;
const url = `${phone.url}?automation=1`;
try {
  const game = gameDriver(page);
  const { state, until, tapObject, drag } = game;
  const load = () => game.load(url);

  await load();
  let s = await until(st => st.popups.includes('Popups/TutorialPopup'));
  check(s.scene === 'game' && s.game.level === 1, `the game opens on level 1 (scene "${s.scene}", level ${s.game.level})`);
  check(s.popups.includes('Popups/TutorialPopup'), 'with the tutorial');

  // A tap that lands while the popup is still opening can miss its button on a busy machine:
  // tap again (a finger would) until the tutorial is gone.
  let tapped = false;
  for (let attempt = 0; attempt < 4; ++attempt) {
    tapped = (await tapObject('OkButton')) || tapped;
    s = await until(st => st.popups.length === 0 && st.game.canShoot, 5000);
    if (s && s.popups.length === 0 && s.game.canShoot) break;
  }
  check(tapped, 'a tap on the tutorial button');
  check(s.game.canShoot, 'the first shot is allowed');

  s = await playToVerdict({
    state, drag, tap: tapObject, settle: () => page.waitForTimeout(250), log: line => console.log(`     ${line}`),
  });
  check(s.game.won === true, `level 1 is won (score ${s.game.score})`);
  s = await until(st => st.popups[st.popups.length - 1] === 'Popups/WinPopup', 20000);
  check(s.popups[s.popups.length - 1] === 'Popups/WinPopup', 'the win popup opens');
  await page.waitForTimeout(1500);
  await page.screenshot({ path: `${shots}/browser-level1-win.png` });
  s = await state();
  check(s.game.stars >= 1 && s.game.stars === s.game.winStars, `stars stored: ${s.game.stars} (popup ${s.game.winStars})`);
  check(s.game.nextLevel === 2, `the next level is 2 (got ${s.game.nextLevel})`);
  const stored = await page.evaluate(() => localStorage.getItem('bg.level_stars_1'));
  check(stored === `i:${s.game.stars}`, `the stars are in browser storage ("${stored}")`);
  check(await tapObject('NextButton'), 'a tap on Next');
  s = await until(st => st.game.level === 2 && st.popups.length === 0 && st.game.canShoot);
  check(s.game.level === 2, `level 2 in place (level ${s.game.level})`);

  await load();
  s = await state();
  check(s.game.level === 2 && s.game.nextLevel === 2, `after a reload the game opens on level 2 (${s.game.level})`);
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await phone.close();
}
console.log(`browser level 1: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
