// The first visit on a phone, in the web build in Debian's Chromium: each file is downloaded
// once and compressed (the service worker keeps what the page fetched); the loading screen
// shows the download's progress, and a missing or cut-off download says so and retries; the
// canvas has the screen's own pixels; a reload in the middle of a level costs its life as
// quitting does; storage that runs full is told at once and keeps what it held; offline play
// that cannot be kept is told once; every control takes taps at least 44x44 CSS pixels around
// it; and the page's markup (zoom, description, the canvas's name, no error at start).
// Prints "N passed, M failed".
//   node browser_first_visit.mjs SITE_DIR SCREENSHOT_DIR
import { chromium, chromiumFlags, chromiumPath } from '../../tests/web/browser.mjs';
import { serve } from '../web/serve.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

// What went out: 200 bodies by path (bytes on the wire) and 304s.
const sent = new Map();
let fault = null;
const server = await serve(site, 0, {
  fault: path => (fault ? fault(path) : null),
  onSent: (path, bytes, status) => {
    const e = sent.get(path) || { bodies: 0, bytes: 0, notModified: 0 };
    if (status === 200) { e.bodies++; e.bytes += bytes; }
    if (status === 304) e.notModified++;
    sent.set(path, e);
  },
});
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const logs = [];
const open = async (options = phone) => {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on('console', m => logs.push(m.text()));
  page.on('pageerror', e => logs.push(`page error: ${e.message}`));
  return { context, page, game: gameDriver(page) };
};
const status = page => page.evaluate(() => {
  const s = document.getElementById('status');
  return s && { text: document.getElementById('status-text').textContent,
                bar: document.getElementById('progress-bar').style.width,
                retry: !document.getElementById('retry').hidden };
});

try {
  // A first visit: the game plays, the worker keeps every file, and each went out once.
  {
    sent.clear();
    const { context, page, game } = await open();
    const s = await game.openLevel1(`${base}?automation=1&scene=game`);
    check(s && s.game.canShoot, 'a first visit opens level 1');
    const kept = await page.evaluate(async () => {
      for (let i = 0; i < 150 && !navigator.serviceWorker.controller; ++i) await new Promise(r => setTimeout(r, 100));
      const names = await caches.keys();
      const cache = names.find(n => n.startsWith('bubble-grove-'));
      return cache ? (await (await caches.open(cache)).keys()).map(r => new URL(r.url).pathname) : [];
    });
    check(['/', '/app.js', '/app.wasm', '/manifest.webmanifest'].every(f => kept.includes(f)),
          `the worker keeps the game's files (${kept.join(' ')})`);
    const twice = [...sent].filter(([, e]) => e.bodies > 1).map(([p, e]) => `${p} x${e.bodies}`);
    const total = [...sent.values()].reduce((n, e) => n + e.bytes, 0);
    const wasm = sent.get('/app.wasm') || { bytes: 0 };
    check(twice.length === 0, `each file is downloaded once${twice.length ? ': ' + twice.join(', ') : ''}`);
    check(total < 900000 && wasm.bytes > 0 && wasm.bytes < 800000,
          `a first visit sends ${total} bytes, app.wasm ${wasm.bytes} compressed (under 900000)`);
    const hello = await context.request.get(`${base}app.wasm`, { headers: { 'accept-encoding': 'br, gzip' } });
    const h = hello.headers();
    check(h['content-encoding'] === 'br' && /no-cache/.test(h['cache-control']) && h.etag && /Accept-Encoding/i.test(h.vary),
          `served compressed with release cache headers (${h['content-encoding']}, ${h['cache-control']}, etag ${!!h.etag})`);
    // The markup: zoom is the browser's (the game stops it with touch-action), a description,
    // the canvas has a name; no error is logged when the online services are not configured.
    const markup = await page.evaluate(() => ({
      viewport: document.querySelector('meta[name=viewport]').content,
      description: (document.querySelector('meta[name=description]') || {}).content || '',
      canvas: document.getElementById('canvas').getAttribute('aria-label') || '',
      touch: getComputedStyle(document.getElementById('canvas')).touchAction,
    }));
    check(!/user-scalable|maximum-scale/.test(markup.viewport) && markup.touch === 'none' &&
          markup.description.length > 50 && markup.canvas.length > 0, `markup: ${JSON.stringify(markup)}`);
    check(!logs.some(l => /Could not resolve all Firebase|error/i.test(l) && !/no error/i.test(l)),
          `no error logged at start${logs.filter(l => /error/i.test(l)).map(l => ': ' + l).join('')}`);

    // The canvas has the screen's pixels: 390 x 844 CSS pixels at 3 device pixels each.
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { width: c.width, height: c.height, css: c.getBoundingClientRect().width };
    });
    // (Two a CSS pixel at most: the page's cap on a 3x phone.)
    check(canvas.width === 780 && canvas.height === 1688 && canvas.css === 390,
          `the canvas draws the device's pixels, up to two a CSS pixel (${canvas.width}x${canvas.height} for ${canvas.css} CSS pixels)`);

    await page.screenshot({ path: `${shots}/browser-first-visit-3x.png` });

    // A reload in the middle of the level costs its life, as quitting does; one write, before
    // the page goes.
    let st = await game.state();
    const lives = st.game.lives;
    for (let shot = 0; shot < 2; ++shot) {
      st = await game.state();
      await game.drag(st.screen.width / 2, st.screen.height * 0.8, st.screen.width * 0.4, st.screen.height * 0.3);
      await game.until(x => x.game.canShoot, 8000);
    }
    await game.load(`${base}?automation=1&scene=game`);
    st = await game.state();
    check(st.game.lives === lives - 1, `a reload mid-level costs the level's life (${lives} -> ${st.game.lives})`);
    await context.close();
  }

  // The loading screen on a slow link: its progress moves; then the game.
  {
    const slow = await serve(site, 0, { bytesPerSecond: 250000 });
    const { context, page } = await open();
    await page.goto(`http://127.0.0.1:${slow.address().port}/?automation=1`);
    const seen = [];
    for (let i = 0; i < 60; ++i) {
      const st = await status(page);
      if (!st) break;
      if (!seen.length || seen.at(-1) !== st.text) seen.push(st.text);
      const percent = Number((/(\d+)%/.exec(st.text) || [])[1]);
      if (percent >= 30 && percent <= 70 && !seen.shot) {
        seen.shot = true;
        await page.screenshot({ path: `${shots}/browser-first-visit-loading.png` });
      }
      await page.waitForTimeout(100);
    }
    const percents = seen.map(t => Number((/(\d+)%/.exec(t) || [])[1])).filter(n => Number.isFinite(n));
    check(percents.length >= 3 && percents.some(n => n > 0 && n < 100) && percents.every((n, i) => i === 0 || n >= percents[i - 1]),
          `the loading screen shows the download's progress (${percents.slice(0, 12).join(' ')}…)`);
    await page.waitForFunction(() => !document.getElementById('status'), null, { timeout: 60000 }).catch(() => {});
    check(await status(page) === null, 'the loading screen gives way to the game');
    await context.close();
    slow.close();
  }

  // A missing game file, and a download cut halfway: a clear error and a retry that works.
  for (const kind of ['missing', 'cut']) {
    fault = path => (path === '/app.wasm' ? kind : null);
    const { context, page, game } = await open();
    await page.goto(`${base}?automation=1`);
    await page.waitForFunction(() => !document.getElementById('retry').hidden, null, { timeout: 25000 }).catch(() => {});
    const st = await status(page);
    check(st && st.retry && /could not be downloaded/.test(st.text), `app.wasm ${kind}: the loading screen says so and offers a retry (${st && st.text})`);
    if (kind === 'missing') await page.screenshot({ path: `${shots}/browser-first-visit-load-error.png` });
    fault = null;
    await page.tap('#retry');
    await page.waitForFunction(() => {
      try { return window.bgAutomation('state').ok; } catch { return false; }
    }, null, { timeout: 60000 }).catch(() => {});
    const after = await game.state().catch(() => null);
    check(after && after.scene, `the retry loads the game (${after && after.scene})`);
    await context.close();
  }

  // Storage nearly full in the middle of a level: the refused write of the win is told at
  // once, in the game's notice; what was stored stays.
  {
    const { context, page, game } = await open();
    let s = await game.openLevel1(`${base}?automation=1&scene=game`);
    const before = await page.evaluate(() => {
      const kept = {};
      for (let i = 0; i < localStorage.length; ++i) kept[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
      // Fill up to about 300 characters short of full.
      let size = 1 << 20;
      for (let i = 0; size >= 256; ++i) {
        try { localStorage.setItem(`fill.${i}`, 'x'.repeat(size)); } catch (e) { size >>= 1; }
      }
      return kept;
    });
    s = await playToVerdict({ state: game.state, drag: game.drag, tap: game.tapObject, settle: () => page.waitForTimeout(250), log: () => {} });
    check(s.game.won === true, 'level 1 is won with the storage full');
    s = await game.until(st => st.popups.includes('Popups/AlertPopup'), 8000);
    check(s && s.scene === 'game' && s.popups.includes('Popups/AlertPopup'),
          `the refused write is told at once, in the game's own notice (${s && s.popups.join(', ')})`);
    await page.screenshot({ path: `${shots}/browser-first-visit-storage-full.png` });
    const after = await page.evaluate(kept => Object.keys(kept).filter(k => localStorage.getItem(k) !== kept[k] && !k.startsWith('bg.')),
                                      before);
    const lost = await page.evaluate(kept => Object.keys(kept).filter(k => localStorage.getItem(k) === null), before);
    check(lost.length === 0 && after.length === 0, `what was stored stays (${lost.length} lost)`);
    await context.close();
  }

  // No room for the offline files (a quota of 100 KiB): the game plays, the player is told
  // once, and the next start tries again.
  {
    const { context, page, game } = await open();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: base.slice(0, -1), quotaSize: 100 * 1024 });
    await game.load(`${base}?automation=1&scene=game`);
    await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 20000 }).catch(() => {});
    const told = await page.evaluate(() => !document.getElementById('notice').hidden && document.getElementById('notice-text').textContent);
    check(/could not be kept/.test(told || ''), `offline play unavailable is told (${told})`);
    await page.screenshot({ path: `${shots}/browser-first-visit-offline-unavailable.png` });
    const tries = () => logs.filter(l => /^offline files: not kept/.test(l)).length;
    const triesBefore = tries();
    await game.load(`${base}?automation=1&scene=game`);
    await page.waitForTimeout(3000);
    const again = await page.evaluate(() => !document.getElementById('notice').hidden);
    check(!again && tries() > triesBefore, `once: the next start tries again without telling again (${tries() - triesBefore} more tries)`);
    await context.close();
  }

  // Every control takes taps at least 44x44 CSS pixels around its middle, on two phones: the
  // privacy notice, the home, the map and a level.
  for (const shape of [{ width: 360, height: 800, scale: 2.625 }, { width: 390, height: 844, scale: 3 }]) {
    const { context, page, game } = await open({ viewport: { width: shape.width, height: shape.height },
                                                 deviceScaleFactor: shape.scale, hasTouch: true, isMobile: true });
    const small = [];
    let audited = 0;
    const audit = async where => {
      const st = await game.state();
      const k = st.screen.width / st.view.width;  // game pixels a CSS pixel
      // With a popup open, its own controls (what is under it is covered).
      const top = st.popups.length ? st.popups.at(-1).split('/').pop() : null;
      for (const o of st.objects) {
        if (o.kind !== 'ui' || !/Button$/.test(o.name) || (top && !o.path.includes(top))) continue;
        const [x, y, w, h] = o.rect;
        if (w <= 0 || h <= 0 || x + w < 0 || y + h < 0 || x > st.screen.width || y > st.screen.height) continue;
        const cx = x + w / 2, cy = y + h / 2, d = 21 * k;
        audited++;
        for (const [px, py] of [[cx - d, cy], [cx + d, cy], [cx, cy - d], [cx, cy + d]]) {
          const hit = await page.evaluate(c => window.bgAutomation(c), `hit ${px} ${py}`);
          if (hit.handler !== o.name && hit.object !== o.name) {
            small.push(`${where}/${o.name} ${Math.round(w / k)}x${Math.round(h / k)} (${hit.object || 'nothing'})`);
            break;
          }
        }
      }
    };
    await page.goto(`${base}?automation=1`);
    await game.until(st => st.popups.length > 0, 20000);
    await page.waitForTimeout(1500);  // the popup has opened
    await audit('privacy notice');
    await game.tapObject('AgreeButton');
    await game.until(st => st.popups.length === 0, 5000);
    await page.waitForTimeout(1000);
    await audit('home');
    await context.close();
    const level = await open({ viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: shape.scale,
                               hasTouch: true, isMobile: true });
    const levelGame = level.game;
    await levelGame.openLevel1(`${base}?automation=1&scene=game`);
    const auditLevel = async () => {
      const st = await levelGame.state();
      const k = st.screen.width / st.view.width;
      for (const name of ['PauseButton', 'SwapBubblesIcon']) {
        const o = st.objects.find(x => x.name === name);
        if (!o) { small.push(`level/${name} missing`); continue; }
        const [x, y, w, h] = o.rect;
        const cx = x + w / 2, cy = y + h / 2, d = 21 * k;
        audited++;
        for (const [px, py] of [[cx - d, cy], [cx + d, cy], [cx, cy - d], [cx, cy + d]]) {
          const hit = await level.page.evaluate(c => window.bgAutomation(c), `hit ${px} ${py}`);
          if (hit.handler !== name && hit.object !== name) { small.push(`level/${name} (${hit.object || 'nothing'})`); break; }
        }
      }
    };
    await auditLevel();
    await level.context.close();
    check(small.length === 0 && audited >= 4, `${shape.width}x${shape.height}: every control (${audited}) takes taps 44x44 CSS pixels around it${small.length ? ': ' + small.join(', ') : ''}`);
  }

  // (The cut download's own failure is what the loading screen reported.)
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l) && !/^loading failed: /.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.close();
}
console.log(`browser first visit: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
