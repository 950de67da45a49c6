// What the game costs in headless Chromium when nobody touches it: the CPU of the page's
// renderer process (not the renderer of the browser's own built-in pages, shown apart) and of
// the GPU process, which draws the canvas in software here. Each is taken over 20 s with
// level 1 on screen and the tutorial closed (its first 20 s, then settled, with its music
// playing as after a player's first touch, then with the page's sound stopped), with the pause
// popup open, on the map with its start popup open, on the map (with the music, then without),
// and on the home screen of a first start with the privacy popup over it, then once it is
// accepted. Also the time from a page reload (files in the browser's cache) to
// the game's first frame, and from opening the page with the server gone and the network off
// (the files kept on the device by the game's service worker) to that frame. Targets: under
// 2 % of a core when still, under 1 s to the first frame. Several builds are measured in one run.
//   node bench/web_idle_figures.mjs SITE_DIR [SITE_DIR...]     (SECONDS_PER_FIGURE=20)
// Needs Debian's chromium and tests/web's node modules (bench/web_idle_figures.sh sets both up).
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { serve } from '../scripts/web/serve.mjs';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const span = Number(process.env.SECONDS_PER_FIGURE || 20);
const sites = process.argv.slice(2);
if (!sites.length) {
  console.error('usage: node bench/web_idle_figures.mjs SITE_DIR [SITE_DIR...]');
  process.exit(2);
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch {}
  }
  return '/usr/bin/chromium';
}

// The processes under `root` (pid) whose command line has --type=KIND, with their CPU ticks.
function processes(root) {
  const parent = new Map(), cmd = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
      cmd.set(Number(d), readFileSync(`/proc/${d}/cmdline`, 'utf8'));
    } catch {}
  }
  const under = pid => { for (let p = pid; p > 1; p = parent.get(p)?.ppid ?? 0) if (p === root) return true; return false; };
  const of = kind => [...parent.keys()].filter(p => under(p) && cmd.get(p).includes(`--type=${kind}`));
  // Headless Chromium runs a renderer of its own for its built-in pages (--top-chrome-webui),
  // which now and then does work of its own: it is not the game's page, and is counted apart.
  const browserUi = p => cmd.get(p).includes('--top-chrome-webui');
  return { parent, of: kind => of(kind).filter(p => !browserUi(p)), ui: () => of('renderer').filter(browserUi) };
}
const ticksOf = (procs, pids) => pids.reduce((sum, p) => sum + (procs.parent.get(p)?.ticks ?? 0), 0);
const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
const sleep = ms => new Promise(r => setTimeout(r, ms));

// The game's own frame count (its automation "state"), or null.
const frameOf = page => page.evaluate(() => { try { return window.bgAutomation('state').state.frame; } catch { return null; } });

async function cpuOver(root, page) {
  const f0 = await frameOf(page);
  const before = processes(root);
  const renderers = before.of('renderer'), gpu = before.of('gpu-process'), ui = before.ui();
  const r0 = ticksOf(before, renderers), g0 = ticksOf(before, gpu), u0 = ticksOf(before, ui);
  await sleep(span * 1000);
  const after = processes(root);
  const f1 = await frameOf(page);
  const pct = (a, b) => ((b - a) / hz / span * 100).toFixed(1);
  const fps = f0 === null || f1 === null ? '?' : ((f1 - f0) / span).toFixed(1);
  return { renderer: pct(r0, ticksOf(after, renderers)), gpu: pct(g0, ticksOf(after, gpu)), ui: pct(u0, ticksOf(after, ui)), fps };
}

async function measure(site) {
  const server = await serve(site, 0, { cache: true });
  // The game scene opened by name (the player's next level); the map the same way.
  const base = `http://127.0.0.1:${server.address().port}/?automation=1`;
  const url = `${base}&scene=game`;
  const browser = await chromium.launch({
    executablePath: chromiumPath(), headless: true,
    // Sound runs without a first touch, so that every figure has the music playing.
    args: ['--autoplay-policy=no-user-gesture-required', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run'],
  });
  const root = process.pid;  // the browser runs under this node process
  try {
    const context = await browser.newContext({ viewport: { width: 405, height: 720 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    let firstFrame = null;
    page.on('console', m => {
      const f = /first frame on screen after (\d+) ms/.exec(m.text());
      if (f && firstFrame) firstFrame(Number(f[1]));
    });
    const state = () => page.evaluate(() => { try { return window.bgAutomation('state').state; } catch { return null; } });
    const ready = () => page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.game && s.state.game.level > 0; } catch { return false; }
    }, null, { timeout: 60000 });
    // Start-up: the first load fills the cache, then reloads are timed.
    const starts = [];
    for (let i = 0; i < 4; ++i) {
      const seen = new Promise(r => { firstFrame = r; });
      const t0 = Date.now();
      if (i === 0) await page.goto(url); else await page.reload();
      const own = await Promise.race([seen, sleep(30000).then(() => -1)]);
      if (i > 0) starts.push({ wall: Date.now() - t0, own });
      await ready();
    }
    // Offline: the server gone, the network off, the page opened anew each time.
    const offline = [];
    if (await page.evaluate(() => !!navigator.serviceWorker && !!navigator.serviceWorker.controller)) {
      server.closeAllConnections();
      server.close();
      await context.setOffline(true);
      for (let i = 0; i < 3; ++i) {
        await page.goto('about:blank');
        const seen = new Promise(r => { firstFrame = r; });
        const t0 = Date.now();
        await page.goto(url);
        const own = await Promise.race([seen, sleep(30000).then(() => -1)]);
        offline.push({ wall: Date.now() - t0, own });
        await ready();
      }
    }
    // The level: close the tutorial, then wait until the first shot has been allowed for a while.
    let calm = 0;
    for (let i = 0; i < 200 && calm < 4; ++i) {
      const s = await state();
      if (s && s.popups.includes('Popups/TutorialPopup')) await page.evaluate(() => window.bgAutomation('tapobj OkButton'));
      calm = s && s.popups.length === 0 && s.game.canShoot ? calm + 1 : 0;
      await sleep(500);
    }
    await sleep(3000);
    // The first 20 s still carry the tail of the start (the browser's own work after the
    // offline opens, the page's code being optimised): shown apart from the settled level.
    const levelFirst = await cpuOver(root, page);
    const level = await cpuOver(root, page);
    const sound = ctx => page.evaluate(on => {
      const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
      if (!audio) return false;
      if (on) audio.resume(); else audio.suspend();
      return true;
    }, ctx);
    const hadSound = await sound(false);
    await sleep(1000);
    const silent = await cpuOver(root, page);
    await sound(true);
    await page.evaluate(() => window.bgAutomation('tapobj PauseButton'));
    await sleep(2000);
    const paused = (await state())?.popups.includes('Popups/PausePopup');
    const pause = await cpuOver(root, page);
    // The map, left alone once it has settled.
    await page.goto(`${base}&scene=map`);
    await page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.scene === 'map'; } catch { return false; }
    }, null, { timeout: 60000 });
    // The map offers the next level in a popup as it opens: measured open, then closed, the
    // map is left with nothing open.
    await sleep(3000);
    const offered = (await state())?.popups.includes('Popups/StartGamePopup');
    const offer = await cpuOver(root, page);
    for (let i = 0; i < 20; ++i) {
      const s = await state();
      if (!s || s.popups.length === 0) break;
      await page.evaluate(() => window.bgAutomation('tapobj CloseButton'));
      await sleep(500);
    }
    await sleep(5000);
    const settled = await state();
    const onMap = settled?.scene === 'map' && settled.popups.length === 0;
    const map = await cpuOver(root, page);
    await sound(false);
    await sleep(1000);
    const mapSilent = await cpuOver(root, page);
    await sound(true);
    // The home screen: never opened before in this browser, so the privacy popup shows.
    await page.goto(`${base}&scene=home`);
    await page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.scene === 'home'; } catch { return false; }
    }, null, { timeout: 60000 });
    await sleep(3000);
    const asked = (await state())?.popups.includes('Popups/PrivacyPolicyPopup');
    const privacy = await cpuOver(root, page);
    await page.evaluate(() => window.bgAutomation('tapobj AgreeButton'));
    await sleep(3000);
    const homeSettled = await state();
    const onHome = homeSettled?.scene === 'home' && homeSettled.popups.length === 0;
    const home = await cpuOver(root, page);
    return { starts, offline, levelFirst, level, silent, hadSound, pause, paused, offer, offered, map, mapSilent, onMap,
             mapPopups: settled?.popups ?? [], privacy, asked, home, onHome };
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
  }
}

const median = v => { const s = [...v].sort((a, b) => a - b); const n = s.length; return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2; };
for (const site of sites) {
  const r = await measure(site);
  console.log(site);
  const fig = (x, note = '') => `renderer ${x.renderer} %, GPU process ${x.gpu} % of a core, ${x.fps} frames a second over ${span} s (the browser's own UI renderer ${x.ui} %)${note}`;
  console.log(`  level, its first ${span} s:    ${fig(r.levelFirst)}`);
  console.log(`  level on screen, no input: ${fig(r.level)}`);
  console.log(`  level, the sound stopped:  ${fig(r.silent, r.hadSound ? '' : ' (the page had no sound to stop)')}`);
  console.log(`  pause popup open:          ${fig(r.pause, r.paused ? '' : ' (the pause popup did not open)')}`);
  console.log(`  map, start popup open:     ${fig(r.offer, r.offered ? '' : ' (the start popup did not open)')}`);
  console.log(`  map on screen, no input:   ${fig(r.map, r.onMap ? '' : ` (the map did not open, or a popup stayed open: ${r.mapPopups.join(', ')})`)}`);
  console.log(`  map, the sound stopped:    ${fig(r.mapSilent)}`);
  console.log(`  privacy popup over home:   ${fig(r.privacy, r.asked ? '' : ' (the privacy popup did not open)')}`);
  console.log(`  home on screen, no input:  ${fig(r.home, r.onHome ? '' : ' (a popup stayed open on the home screen)')}`);
  console.log(`  reload to first frame:     ${median(r.starts.map(s => s.wall))} ms (median of ${r.starts.length}, files cached; the game's own count from its start: ${median(r.starts.map(s => s.own))} ms)`);
  if (r.offline.length) {
    console.log(`  offline open, first frame: ${median(r.offline.map(s => s.wall))} ms (median of ${r.offline.length}, files from the service worker, no network; the game's own count: ${median(r.offline.map(s => s.own))} ms)`);
  } else {
    console.log('  offline open:              not measured (no service worker in this build)');
  }
}
