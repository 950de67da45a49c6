// Plays level 1 to a win in the web build in Debian's Chromium: a phone-sized page, real
// finger drags on the canvas (aims chosen from the field the game reports), then checks the
// win popup, the stored stars, the next level in place and after a page reload (browser
// storage). Prints "N passed, M failed".
//   node browser_level1.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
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
  const state = () => page.evaluate(() => window.bgAutomation('state').state);
  const until = async (pred, ms = 15000) => {
    const end = Date.now() + ms;
    for (;;) {
      let s = null;
      try { s = await state(); } catch {}
      if ((s && pred(s)) || Date.now() > end) return s;
      await page.waitForTimeout(60);
    }
  };
  const load = async () => {
    await page.goto(url);
    await page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.game && s.state.game.level > 0; } catch { return false; }
    }, null, { timeout: 60000 });
  };

  await load();
  let s = await until(st => st.popups.includes('Popups/TutorialPopup'));
  check(s.scene === 'game' && s.game.level === 1, `the game opens on level 1 (scene "${s.scene}", level ${s.game.level})`);
  check(s.popups.includes('Popups/TutorialPopup'), 'with the tutorial');

  // Game screen pixels to page pixels.
  const toPage = (st, x, y) => ({
    x: st.view.x + x * st.view.width / st.screen.width,
    y: st.view.y + y * st.view.height / st.screen.height,
  });
  const tapObject = async name => {
    const st = await state();
    const o = st.objects.find(x => x.name === name);
    if (!o) return false;
    const p = toPage(st, o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2);
    await page.touchscreen.tap(p.x, p.y);
    return true;
  };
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

  // A finger drag: press above the shooter, move along the aim, lift.
  const drag = async (x1, y1, x2, y2) => {
    const st = await state();
    const a = toPage(st, x1, y1), b = toPage(st, x2, y2);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    for (let i = 1; i <= 6; i++) {
      await page.mouse.move(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6);
      await page.waitForTimeout(20);
    }
    await page.waitForTimeout(40);
    await page.mouse.up();
  };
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
