// The level editor in the web build in Debian's Chromium, on a phone-sized page with real taps
// and finger drags: ?scene=editor opens it, a small level is painted by taps, a fault is marked
// and undone, the level is tried in the game scene and won by a player's aims, rated by the bot
// in slices across frames (the page keeps its pace: no frame longer than 50 ms while it runs),
// kept in browser storage, opened again after a reload, and opened from its ?level=CODE link.
// Prints "N passed, M failed".
//   node browser_editor.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const rowsOf = st => JSON.parse(st.editor.level).rows.map(r => r.trim().split(/\s+/));

const phone = await openPhone(site);
const { page, logs } = phone;
try {
  const game = gameDriver(page);
  const { state, until, tapObject, drag } = game;
  const open = async query => {
    await page.goto(`${phone.url}?automation=1&${query}`);
    await page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.scene === 'editor' && s.state.editor; } catch { return false; }
    }, null, { timeout: 60000 });
    await page.waitForTimeout(500);
    return state();
  };
  // The centre of slot (r, c) in game pixels: the grid's box and the slots' size as drawn.
  const slotAt = (st, r, c) => {
    const grid = st.objects.find(o => o.name === 'Grid').rect;
    const size = st.objects.find(o => o.name === 'Slot').rect[2];
    const columns = JSON.parse(st.editor.level).columns;
    const margin = (grid[2] - size * columns) / 2;
    return [grid[0] + margin + (r % 2 ? size / 2 : 0) + size * (c + 0.5), grid[1] + size * 0.87 * r + size / 2];
  };
  const tapSlot = async (st, r, c) => {
    const [x, y] = slotAt(st, r, c);
    const p = game.toPage(st, x, y);
    await page.touchscreen.tap(p.x, p.y);
  };

  let s = await open('scene=editor');
  check(s.scene === 'editor', '?scene=editor opens the editor');
  await tapObject('Tile Y');
  await page.waitForTimeout(100);
  for (let c = 0; c < 10; c++) await tapSlot(s, 0, c);
  const [x0, y0] = slotAt(s, 1, 0), [x8, y8] = slotAt(s, 1, 8);
  await drag(x0, y0, x8, y8);
  s = await until(st => rowsOf(st)[0].every(t => t === 'Y') && rowsOf(st)[1].every(t => t === 'Y'), 5000);
  check(rowsOf(s)[0].every(t => t === 'Y'), `taps paint the top row (${rowsOf(s)[0].join(' ')})`);
  check(rowsOf(s)[1].every(t => t === 'Y'), `a finger drag paints the second row (${rowsOf(s)[1].join(' ')})`);
  check(s.editor.faults.some(f => f.startsWith('rows[0][0]') && f.includes('Yellow is not in colors')),
        `yellow is not among the level's colours: a fault of its slots (${s.editor.faults[0]})`);
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${shots}/browser-editor-fault.png` });
  await tapObject('UndoButton');
  s = await until(st => rowsOf(st)[1].every(t => t === '.'), 3000);
  check(rowsOf(s)[1].every(t => t === '.') && rowsOf(s)[0].every(t => t === 'Y'), 'undo takes the drag back as one step');
  await tapObject('Tile R');
  await page.waitForTimeout(100);
  for (let c = 0; c < 10; c++) await tapSlot(s, 0, c);
  for (let c = 0; c < 9; c++) await tapSlot(s, 1, c);
  s = await until(st => st.editor.faults.length === 0 && rowsOf(st)[1].every(t => t === 'R'), 5000);
  check(s.editor.faults.length === 0, `a red top and second row is a sound level (${s.editor.faults})`);
  const painted = s.editor.level;

  // Try, won, back to the editor as it was.
  await tapObject('TryButton');
  s = await until(st => st.scene === 'game' && st.game && st.popups.length === 0 && st.game.canShoot, 30000);
  check(s.scene === 'game', 'Try opens the game scene');
  s = await playToVerdict({ state, drag, tap: tapObject, settle: () => page.waitForTimeout(250) });
  check(s.game.won === true, `the tried level is won (score ${s.game.score})`);
  s = await until(st => st.popups.includes('Popups/AlertPopup'), 20000);
  await tapObject('OkButton');
  s = await until(st => st.scene === 'editor', 15000);
  check(s.scene === 'editor' && s.editor.level === painted, 'and leads back to the editor with the level as it was');
  await page.waitForTimeout(1000);

  // Rate: slices across frames; the page measures its own frames meanwhile.
  await page.evaluate(() => {
    window.bgLongest = 0;
    let last = performance.now();
    const tick = now => { window.bgLongest = Math.max(window.bgLongest, now - last); last = now; if (!window.bgStop) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  await tapObject('RateButton');
  s = await until(st => st.editor.rating.played >= 3, 20000);
  check(s.editor.rating.running, `the rating runs (${s.editor.rating.played} of ${s.editor.rating.seeds})`);
  await page.screenshot({ path: `${shots}/browser-editor-rating.png` });
  s = await until(st => !st.editor.rating.running, 120000);
  const longest = await page.evaluate(() => { window.bgStop = true; return window.bgLongest; });
  check(s.editor.rating.played === 40 && s.editor.rating.wins > 30, `the bot played 40 games, won ${s.editor.rating.wins}`);
  check(longest < 50, `no frame of the page took longer than 50 ms while it rated (${longest.toFixed(1)} ms)`);
  console.log(`     longest frame while rating: ${longest.toFixed(1)} ms`);
  await tapObject('Take');
  await page.waitForTimeout(400);

  // Keep, reload, open again; then the share link.
  await tapObject('KeepButton');
  s = await until(st => st.editor.kept === 'My level 1', 5000);
  check(s.editor.kept === 'My level 1', `kept as "${s.editor.kept}"`);
  const kept = s.editor.level, code = s.editor.share_code;
  s = await open('scene=editor');
  await tapObject('ShelfButton');
  await until(st => st.objects.some(o => o.name === 'Open'), 5000);
  await tapObject('Open');
  s = await until(st => st.editor.kept === 'My level 1', 5000);
  check(s.editor.level === kept, 'after a reload the kept level opens from browser storage');
  s = await open(`level=${code}`);
  s = await until(st => st.editor.notice, 5000);
  check(s.editor.level === kept, `?level=CODE opens the shared level (${code.length} characters: ${s.editor.notice})`);
  s = await open(`level=${code.slice(0, 20)}`);
  s = await until(st => st.editor.notice, 5000);
  check(s.editor.notice.includes('could not be opened'), `a cut code is refused with a message (${s.editor.notice})`);
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await phone.close();
}
console.log(`browser editor: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
