// The web build as an app on a phone, in Debian's Chromium: its manifest and icons; the files
// kept on the device on the first visit, so that with the server gone and the network off the
// game reloads and level 1 is played to a win; a browser restart with no network still opens
// the game with the win kept; a new version served takes over at the next start and not in
// the middle of a level; a hidden page pauses the game without costing a life; the back
// gesture stays in the game; sound waits for the first touch; and storage that refuses every
// write still lets the game play, telling the player once. Prints "N passed, M failed".
//   node browser_webapp.mjs SITE_DIR SCREENSHOT_DIR
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, chromiumFlags, chromiumPath, phoneContext } from '../../tests/web/browser.mjs';
import { serve } from '../web/serve.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

const scratch = mkdtempSync(join(tmpdir(), 'bg-webapp-'));
const profile = join(scratch, 'profile');
let server = await serve(site);
const port = server.address().port;
// The game scene opened by name, on the player's next level (the whole flow from the home scene
// is the other browser check's).
const url = `http://127.0.0.1:${port}/?automation=1&scene=game`;
const stopServer = () => new Promise(r => { server.closeAllConnections(); server.close(r); });

let context = null;
const logs = [];
// The same browser profile each time (a restart keeps what the browser stored).
const launch = async () => {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, ...phoneContext,
    args: chromiumFlags,
  });
  // Headless Chromium lets sound start without a touch: a phone's does not, as here.
  await context.addInitScript(() => {
    const Base = window.AudioContext;
    if (Base) window.AudioContext = class extends Base { constructor(...a) { super(...a); this.suspend(); } };
  });
  const page = context.pages()[0] || await context.newPage();
  page.on('console', m => logs.push(m.text()));
  page.on('pageerror', e => logs.push(`page error: ${e.message}`));
  return page;
};

function pngSize(bytes) {
  const b = Buffer.from(bytes);
  return b.subarray(0, 8).toString('hex') === '89504e470d0a1a0a' ? `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}` : null;
}

try {
  let page = await launch();
  let game = gameDriver(page);

  // The manifest, and every icon it names at the size it says.
  const manifestReply = await context.request.get(`http://127.0.0.1:${port}/manifest.webmanifest`);
  const manifest = await manifestReply.json();
  check(manifest.name === 'Bubble Grove' && manifest.display === 'fullscreen' && manifest.orientation === 'portrait' &&
        /^#[0-9a-f]{6}$/i.test(manifest.theme_color), 'manifest: name, full screen, portrait, theme colour');
  const sizes = [];
  for (const icon of manifest.icons) {
    const res = await context.request.get(`http://127.0.0.1:${port}/${icon.src}`);
    const size = res.ok() ? pngSize(await res.body()) : null;
    if (size !== icon.sizes) check(false, `icon ${icon.src} is a ${icon.sizes} PNG (got ${size})`);
    sizes.push(`${icon.sizes}${icon.purpose === 'maskable' ? ' maskable' : ''}`);
  }
  check(['192x192', '512x512', '192x192 maskable', '512x512 maskable'].every(s => sizes.includes(s)),
        `icons at the sizes phones ask for (${sizes.join(', ')})`);

  // First visit: the worker keeps every file before the level is played. Sound waits for the
  // first touch, as phones want.
  await game.load(url);
  const sound = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none');
  const silentBefore = await sound();
  let s = await game.openLevel1();
  check(s && s.game.canShoot, 'level 1 opens online, ready for the first shot');
  const kept = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; ++i) await new Promise(r => setTimeout(r, 100));
    const names = await caches.keys();
    const cache = await caches.open(names.find(n => n.startsWith('bubble-grove-')));
    return { active: !!registration.active, controlled: !!navigator.serviceWorker.controller,
             files: (await cache.keys()).map(r => new URL(r.url).pathname) };
  });
  check(kept.controlled && ['/', '/app.js', '/app.wasm', '/manifest.webmanifest', '/icons/icon-48.png'].every(f => kept.files.includes(f)),
        `the first visit keeps the game's files on the device (${kept.files.length} files)`);

  // The page behaves as an app: nothing scrolls, zooms, selects or opens a long-press menu.
  const page_ = await page.evaluate(() => {
    const css = getComputedStyle(document.body), canvas = getComputedStyle(document.getElementById('canvas'));
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('canvas').dispatchEvent(menu);
    return { select: css.userSelect || css.webkitUserSelect, touch: canvas.touchAction, body: css.touchAction,
             menu: menu.defaultPrevented, viewport: document.querySelector('meta[name=viewport]').content };
  });
  // (The viewport leaves zoom to the browser, for those who need it; touch-action keeps it
  // off the game.)
  check(page_.select === 'none' && page_.touch === 'none' && page_.body === 'none' && page_.menu &&
        !/user-scalable=no/.test(page_.viewport), `no selection, scroll, zoom or long-press menu (${JSON.stringify(page_)})`);

  const soundAfter = await sound();
  check(silentBefore === 'suspended' && soundAfter === 'running', `sound starts on the first touch (${silentBefore} -> ${soundAfter})`);
  // The browser's own audio nodes play it: the music's loop, made once, and the effect clips.
  const nodes = await page.evaluate(async () => {
    for (let i = 0; i < 60 && !(Module.bgSound && Module.bgSound.loop && Module.bgSound.music.gain.value > 0); ++i) {
      await new Promise(r => setTimeout(r, 100));
    }
    const s = Module.bgSound;
    return s && { loop: s.loop ? +s.loop.buffer.duration.toFixed(2) : 0, gain: +s.music.gain.value.toFixed(2), clips: s.clips.size };
  });
  check(nodes && nodes.loop > 9 && nodes.gain > 0 && nodes.clips > 0,
        `the music loops in the page's audio nodes and the effects' clips were handed over (${JSON.stringify(nodes)})`);

  // The page hidden (another tab, a locked phone) pauses the game; shown again it resumes, and
  // the level's life is still there.
  const livesBefore = s.game.lives;
  const setHidden = hidden => page.evaluate(h => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => h ? 'hidden' : 'visible' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const hiddenState = await game.state();
  await page.waitForTimeout(1500);
  const hiddenSound = await sound();
  await setHidden(false);
  s = await game.until(st => !st.paused, 3000);
  check(hiddenState.paused === true && s.paused === false, `a hidden page pauses the game, shown again it resumes`);
  let shownSound = await sound();
  for (let i = 0; i < 20 && shownSound !== 'running'; ++i) {
    await page.waitForTimeout(100);
    shownSound = await sound();
  }
  check(hiddenSound === 'suspended' && shownSound === 'running', `a hidden page is silent, and its sound comes back (${hiddenSound} -> ${shownSound})`);
  check(s.game.lives === livesBefore && s.game.level === 1 && s.popups.length === 0,
        `no life is taken and the level goes on (lives ${livesBefore} -> ${s.game.lives})`);

  // Back stays in the game.
  await page.goBack({ timeout: 3000 }).catch(() => {});
  await page.waitForTimeout(500);
  s = await game.state().catch(() => null);
  check(s && s.game.level === 1 && page.url() === url, `the back gesture does not leave the game (${page.url()})`);

  // The network off and the server gone: the game reloads from the device and level 1 is won.
  await stopServer();
  await context.setOffline(true);
  s = await game.openLevel1(url);
  check(s && s.game.canShoot, 'with no network the game reloads and opens level 1');
  s = await playToVerdict({
    state: game.state, drag: game.drag, tap: game.tapObject, settle: () => page.waitForTimeout(250),
    log: line => console.log(`     ${line}`),
  });
  check(s.game.won === true, `level 1 is won offline (score ${s.game.score})`);
  s = await game.until(st => st.popups[st.popups.length - 1] === 'Popups/WinPopup', 20000);
  check(s.popups.includes('Popups/WinPopup'), 'the win popup opens');
  const stars = s.game.stars;
  check(await page.evaluate(() => navigator.storage.persisted !== undefined) &&
        logs.some(l => /^storage: /.test(l)), 'the game asks the browser to keep its storage');

  // A browser restart with no network: the game opens from the device, the win kept.
  await context.close();
  page = await launch();
  game = gameDriver(page);
  await context.setOffline(true);
  await game.load(url);
  s = await game.state();
  check(s.game.nextLevel === 2 && s.game.level === 2, `after a browser restart offline the game opens on level 2 (${s.game.level})`);
  check(await page.evaluate(() => localStorage.getItem('bg.level_stars_1')) === `i:${stars}`, 'the stars of level 1 are kept');

  // A new version served: it is fetched while level 2 is played and waits; the level goes on.
  const next = join(scratch, 'next');
  cpSync(site, next, { recursive: true });
  writeFileSync(join(next, 'index.html'), readFileSync(join(next, 'index.html'), 'utf8').replace('<head>', '<head>\n<meta name="bg-build" content="next">'));
  execFileSync('node', [new URL('../web/stamp_worker.mjs', import.meta.url).pathname, new URL('../../web/sw.js', import.meta.url).pathname, next]);
  server = await serve(next, port);
  await context.setOffline(false);
  await page.evaluate(() => { window.bgSameSession = true; });
  const waiting = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    for (let i = 0; i < 100 && !registration.waiting; ++i) await new Promise(r => setTimeout(r, 100));
    return !!registration.waiting;
  });
  await page.waitForTimeout(500);
  s = await game.state();
  const same = await page.evaluate(() => window.bgSameSession === true && !document.querySelector('meta[name=bg-build]'));
  check(waiting && same && s.game.level === 2, 'a new version is fetched and waits; the level being played goes on');
  // The next start runs it.
  await game.load(url);
  await page.waitForFunction(() => document.querySelector('meta[name=bg-build]'), null, { timeout: 20000 }).catch(() => {});
  s = await game.state();
  const newVersion = await page.evaluate(() => !!document.querySelector('meta[name=bg-build]'));
  check(newVersion && s.game.level === 2, 'the next start runs the new version, progress kept');
  if (!newVersion) console.log(logs.filter(l => /^version: |^offline files/.test(l)).map(l => `     ${l}`).join('\n'));
  await page.screenshot({ path: `${shots}/browser-webapp-offline.png` });
  await context.close();
  context = null;

  // Storage that refuses every write (a private window): the game plays and says so once.
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
  try {
    const refused = await browser.newContext(phoneContext);
    await refused.addInitScript(() => {
      Storage.prototype.setItem = () => { throw new DOMException('no room', 'QuotaExceededError'); };
    });
    const p = await refused.newPage();
    const g = gameDriver(p);
    await g.load(url);
    // The notice comes before the level's goals and its tutorial, which open over it.
    s = await g.until(st => st.popups.includes('Popups/AlertPopup'), 15000);
    check(s && s.popups.filter(x => x === 'Popups/AlertPopup').length === 1,
          `storage refused: the game says progress cannot be kept (${s && s.popups.join(', ')})`);
    // Closed with their OK, the one on top first; the notice is photographed once it is on top.
    let seen = false;
    for (let i = 0; i < 30; ++i) {
      s = await g.state();
      if (s.popups.length === 0 && s.game.canShoot) break;
      const top = s.popups[s.popups.length - 1];
      if (top === 'Popups/AlertPopup' && !seen) {
        await p.waitForTimeout(700);
        if ((await g.state()).popups.at(-1) === top) {
          await p.screenshot({ path: `${shots}/browser-webapp-storage-refused.png` });
          seen = true;
        }
        continue;
      }
      if (top === 'Popups/AlertPopup' || top === 'Popups/TutorialPopup') {
        await g.tapObject('OkButton');
        await g.until(st => st.popups.at(-1) !== top, 1500);
      } else {
        await p.waitForTimeout(300);
      }
    }
    await p.waitForTimeout(1500);
    s = await g.state();
    check(s && s.game.level === 1 && s.popups.length === 0 && s.game.canShoot,
          `once: then level 1 is played with nothing more to close (${s && s.popups.join(', ')})`);
  } finally {
    await browser.close();
  }

  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  if (context) await context.close();
  await stopServer();
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`browser web app: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
