// The web build in Debian's Chromium: loads the page, taps the canvas where the game says its
// button is, checks the game's state through the automation channel, reloads to check the
// count was kept in browser storage, and saves screenshots. Usage:
//   node browser_test.mjs SITE_DIR SCREENSHOT_DIR
// Prints "N passed, M failed".
import { openPhone } from './browser.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

// A phone held upright.
const { url, page, logs, close } = await openPhone(site);
try {
  const load = async () => {
    const started = Date.now();
    await page.goto(`${url}?automation=1&demo=1`);
    await page.waitForFunction(() => {
      try { return window.bgAutomation && window.bgAutomation('state').state.demo !== undefined; } catch { return false; }
    }, null, { timeout: 30000 });
    return Date.now() - started;
  };
  const state = () => page.evaluate(() => window.bgAutomation('state').state);
  const until = async (pred, ms = 5000) => {
    const end = Date.now() + ms;
    for (;;) {
      const s = await state();
      if (pred(s) || Date.now() > end) return s;
      await page.waitForTimeout(50);
    }
  };

  const loadMs = await load();
  console.log(`page to first state: ${loadMs} ms`);
  // The window follows the canvas's size once the page has laid it out.
  let s = await until(st => st.view.windowWidth === 405 && st.view.windowHeight === 720);
  check(s.scene === 'demo', `scene is "demo" (got "${s.scene}")`);
  const canvas = await page.locator('#canvas').boundingBox();
  check(canvas && canvas.width === 405 && canvas.height === 720, 'the canvas fills the phone screen');
  check(Math.abs(s.view.width / s.view.height - 540 / 960) < 0.01 && s.view.height > 700,
        `the game area keeps its portrait shape (${Math.round(s.view.width)} x ${Math.round(s.view.height)})`);
  check(s.demo.presses === 0, 'a fresh browser profile starts with no presses');

  // Tap the button with a finger, where the game reports it.
  const toPage = (r) => ({
    x: s.view.x + (r[0] + r[2] / 2) * s.view.width / s.screen.width,
    y: s.view.y + (r[1] + r[3] / 2) * s.view.height / s.screen.height,
  });
  // The panel slides in at start; tap once the button has stopped where it is reported.
  let button = s.objects.find(o => o.name === 'PopButton');
  for (let i = 0; i < 50; i++) {
    await page.waitForTimeout(100);
    s = await state();
    const now = s.objects.find(o => o.name === 'PopButton');
    if (now.rect.join() === button.rect.join()) break;
    button = now;
  }
  const at = toPage(button.rect);
  await page.touchscreen.tap(at.x, at.y);
  s = await until(st => st.demo.presses === 1);
  check(s.demo.presses === 1, `a tap on the canvas presses the button (${s.demo.presses})`);
  // And with the mouse.
  await page.mouse.click(at.x, at.y);
  s = await until(st => st.demo.presses === 2);
  check(s.demo.presses === 2, `a click presses it too (${s.demo.presses})`);
  check(logs.some(l => l.includes('demo: button pressed 2 times')), "the game's log reaches the console");
  // Over the channel: a tap away from the button does nothing.
  const reply = await page.evaluate(() => window.bgAutomation('tap 20 500'));
  check(reply.ok === true, 'tap over the exported function');
  await page.waitForTimeout(300);
  check((await state()).demo.presses === 2, 'a tap beside the button is not a press');
  s = await until(st => st.demo.moving === 0, 8000);
  check(s.demo.moving === 0, 'the bubbles come to rest');
  await page.screenshot({ path: `${shots}/browser-demo.png` });

  // The count is kept in browser storage.
  await load();
  s = await state();
  check(s.demo.presses === 2, `the press count is kept across page loads (${s.demo.presses})`);
  const stored = await page.evaluate(() => localStorage.getItem('bg.demo_presses'));
  check(stored === 'i:2', `stored as "${stored}"`);

  // A damaged stored value reads as the default and is kept aside, not lost.
  await page.evaluate(() => localStorage.setItem('bg.demo_presses', 'garbage'));
  await load();
  s = await state();
  check(s.demo.presses === 0, 'a damaged value reads as missing');
  const aside = await page.evaluate(() => localStorage.getItem('bg.damaged.demo_presses'));
  check(aside === 'garbage', 'and is kept aside');

  // A batch of writes cut short by the page going away (its entry written, its values not yet)
  // is finished at the next start; a value kept as text where a number is kept reads as it.
  await page.evaluate(() => localStorage.setItem('bg.__batch', JSON.stringify(
    [['bg.demo_presses', 'i:7'], ['bg.demo_batch_gone', null]])));
  await page.evaluate(() => localStorage.setItem('bg.demo_batch_gone', 's:x'));
  await load();
  s = await state();
  check(s.demo.presses === 7, `a batch cut short is finished at the next start (${s.demo.presses})`);
  const left = await page.evaluate(() => [localStorage.getItem('bg.__batch'), localStorage.getItem('bg.demo_batch_gone')]);
  check(left[0] === null && left[1] === null, `its entry is gone and its delete done (${left})`);
  await page.evaluate(() => localStorage.setItem('bg.demo_presses', 's:4'));
  await load();
  s = await state();
  check(s.demo.presses === 4, `the text "4" where a number is kept reads as 4 (${s.demo.presses})`);
  const repaired = await page.evaluate(() => localStorage.getItem('bg.demo_presses'));
  check(repaired === 'i:4', `and is stored back as a number (${repaired})`);

  // Automation is off in normal play.
  await page.goto(`${url}?demo=1`);
  await page.waitForFunction(() => window.Module && window.Module.calledRun, null, { timeout: 30000 });
  const off = await page.evaluate(() => window.bgAutomation('state'));
  check(off.ok === false, 'automation is off without ?automation=1');
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await close();
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
