// The first visit on a phone (390x844 CSS pixels at 3 device pixels each, touch), for each built
// site in one run: the bytes sent until the service worker keeps the game (every body counted
// at the server, compressed as sent: a site built without compressed copies is sent gzipped
// and "no-store", as this project's server sent every site before); the first frame on a slow
// 4G link (1.6 Mbit/s, 150 ms a request) and on fast 3G (1.44 Mbit/s, 562.5 ms), the link slowed
// at the server (the browser's own throttling leaves out the service worker's requests); the
// page's renderer CPU on the privacy notice and on the home at rest; and, with the CPU slowed 4x,
// the page's frame intervals and long tasks over three shots in level 1.
// Targets: under 0.9 MB, one copy of each file; under 5 s / 7 s; the device's pixels (a cap
// where frame costs demand it); frames median 16.7 ms, p95 under 32 ms, no long task.
// A site given as DIR#QUERY opens the page with ?QUERY too (DIR#pixel-ratio=3: another cap).
//   node bench/web_first_visit_figures.mjs SITE_DIR[#QUERY] [...]   (bench/web_first_visit_figures.sh)
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../scripts/web/serve.mjs';
import { gameDriver } from '../scripts/checks/browser_game.mjs';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const args = process.argv.slice(2);
if (!args.length) {
  console.error('usage: node bench/web_first_visit_figures.mjs SITE_DIR[#QUERY] [...]');
  process.exit(2);
}
const chromiumPath = () => {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch {}
  }
  return '/usr/bin/chromium';
};
const flags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const links = {
  'slow 4G': { latency: 150, downloadThroughput: 1.6e6 / 8 },
  'fast 3G': { latency: 562.5, downloadThroughput: 1.44e6 / 8 },
};
const walk = dir => readdirSync(dir, { withFileTypes: true }).flatMap(e => e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)]);

// Renderer CPU (the page's, not the browser's own UI pages), as a share of one core.
const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
// (By process: one that ends between two readings is left out of both.)
const rendererTicks = () => {
  const ticks = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const cmd = readFileSync(`/proc/${d}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer') || cmd.includes('--top-chrome-webui')) continue;
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks.set(d, Number(f[11]) + Number(f[12]));
    } catch {}
  }
  return ticks;
};
const cpuOver = async (page, seconds) => {
  const t0 = rendererTicks(), w0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const t1 = rendererTicks();
  let spent = 0;
  for (const [pid, ticks] of t1) if (t0.has(pid)) spent += ticks - t0.get(pid);
  return spent / hz / ((Date.now() - w0) / 1000) * 100;
};

const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags });
const scratch = mkdtempSync(join(tmpdir(), 'bg-first-visit-'));
try {
  for (const arg of args) {
    const [dir, extra = ''] = arg.split('#');
    const q = extra ? `&${extra}` : '';
    // A site without compressed copies is sent gzipped, as a host would.
    let site = dir;
    if (!walk(dir).some(f => f.endsWith('.br') || f.endsWith('.gz'))) {
      site = join(scratch, String(args.indexOf(arg)));
      cpSync(dir, site, { recursive: true });
      for (const f of walk(site)) if (!f.endsWith('.png')) writeFileSync(`${f}.gz`, gzipSync(readFileSync(f), { level: 9 }));
    }
    const before = site !== dir;
    const sent = new Map();
    const server = await serve(site, 0, { noStore: before, onSent: (path, bytes, status) => {
      if (status === 200) sent.set(path, [...(sent.get(path) || []), bytes]);
    } });
    const base = `http://127.0.0.1:${server.address().port}/`;
    const r = {};

    // Bytes: a first visit until the worker keeps the game.
    {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      await page.goto(`${base}?automation=1${q}`);
      await page.waitForFunction(async () => {
        if (!navigator.serviceWorker.controller) return false;
        const names = await caches.keys();
        return names.some(n => n.startsWith('bubble-grove-'));
      }, null, { timeout: 60000, polling: 250 }).catch(() => {});
      await page.waitForTimeout(2000);
      r.bytes = [...sent.values()].flat().reduce((a, b) => a + b, 0);
      r.twice = [...sent].filter(([, b]) => b.length > 1).map(([p, b]) => `${p} x${b.length}`);
      r.canvas = await page.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);
      await context.close();
    }

    // First frame on a slow link (from the navigation's start).
    r.first = {};
    for (const [name, link] of Object.entries(links)) {
      const slow = await serve(site, 0, { noStore: before, latencyMs: link.latency, bytesPerSecond: link.downloadThroughput });
      const slowBase = `http://127.0.0.1:${slow.address().port}/`;
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      await page.addInitScript(() => {
        const log = console.log.bind(console);
        console.log = (...a) => {
          if (/first frame on screen/.test(String(a[0])) && !window.bgFirstFrame) window.bgFirstFrame = performance.now();
          log(...a);
        };
      });
      const progress = [];
      const poll = setInterval(() => page.evaluate(() => {
        const t = document.getElementById('status-text') || document.getElementById('status');
        return t ? t.textContent : null;
      }).then(t => { if (t && progress.at(-1) !== t) progress.push(t); }).catch(() => {}), 500);
      await page.goto(`${slowBase}?automation=1${q}`, { timeout: 90000 });
      await page.waitForFunction(() => window.bgFirstFrame, null, { timeout: 90000, polling: 100 }).catch(() => {});
      clearInterval(poll);
      r.first[name] = { ms: await page.evaluate(() => window.bgFirstFrame || NaN), shown: progress.length };
      await context.close();
      slow.close();
    }

    // Renderer CPU at rest, and play frames with a 4x slower CPU.
    {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      const game = gameDriver(page);
      await page.goto(`${base}?automation=1${q}`);
      await game.until(s => s.popups.length > 0, 30000);
      await page.waitForTimeout(3000);
      r.consent = await cpuOver(page, 10);
      await game.tapObject('AgreeButton');
      await game.until(s => s.popups.length === 0, 5000);
      await page.waitForTimeout(3000);
      r.home = await cpuOver(page, 10);
      await game.openLevel1(`${base}?automation=1&scene=game${q}`);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      await page.evaluate(() => {
        window.bgFrames = [];
        window.bgLong = [];
        let last = performance.now();
        const frame = t => { window.bgFrames.push(t - last); last = t; requestAnimationFrame(frame); };
        requestAnimationFrame(frame);
        new PerformanceObserver(l => { for (const e of l.getEntries()) window.bgLong.push(e.duration); }).observe({ type: 'longtask' });
      });
      for (let i = 0; i < 3; ++i) {
        const st = await game.state();
        await game.drag(st.screen.width / 2, st.screen.height * 0.8, st.screen.width * (0.3 + 0.2 * i), st.screen.height * 0.3);
        await page.waitForTimeout(1500);
      }
      const f = await page.evaluate(() => ({ frames: window.bgFrames.slice(5), long: window.bgLong }));
      const sorted = f.frames.sort((a, b) => a - b);
      const at = p => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
      r.play = { n: sorted.length, median: at(0.5), p95: at(0.95), long: f.long.length, longest: Math.max(0, ...f.long) };
      await context.close();
    }
    server.close();

    console.log(arg);
    console.log(`  bytes sent on a first visit:  ${r.bytes} (${r.twice.length ? 'twice: ' + r.twice.join(', ') : 'each file once'})`);
    for (const [name, v] of Object.entries(r.first)) {
      console.log(`  first frame on ${name}:      ${(v.ms / 1000).toFixed(1)} s (${v.shown} loading texts seen)`);
    }
    console.log(`  canvas on a 390x844 3x phone: ${r.canvas}`);
    console.log(`  renderer CPU, privacy notice: ${r.consent.toFixed(1)} %; home at rest: ${r.home.toFixed(1)} %`);
    console.log(`  play, 4x slower CPU:          frames median ${r.play.median.toFixed(1)} ms, p95 ${r.play.p95.toFixed(1)} ms ` +
                `(${r.play.n} frames), ${r.play.long} long tasks (longest ${r.play.longest.toFixed(0)} ms)`);
  }
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
