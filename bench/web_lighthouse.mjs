// Lighthouse 12 (mobile: a phone's screen, a slow 4G link and a 4x slower CPU, simulated) on
// each built site, in Debian's Chromium, served on 127.0.0.1 as a real host would
// (scripts/web/serve.mjs). Prints the scores (performance, accessibility, best practices, SEO)
// and the figures behind performance, for every site in one run, and what failed.
// Targets: performance 90+, accessibility 95+, SEO 100, total blocking time under 0.3 s, speed
// index under 3 s.
//   node bench/web_lighthouse.mjs SITE_DIR [SITE_DIR...]      (bench/web_lighthouse.sh sets it up)
import { createRequire } from 'node:module';
import { serve } from '../scripts/web/serve.mjs';

const require = createRequire(new URL('./web/package.json', import.meta.url));
const lighthouse = (await import(require.resolve('lighthouse'))).default;
const chromeLauncher = await import(require.resolve('chrome-launcher'));
const sites = process.argv.slice(2);
if (!sites.length) {
  console.error('usage: node bench/web_lighthouse.mjs SITE_DIR [SITE_DIR...]');
  process.exit(2);
}
const runs = Number(process.env.LIGHTHOUSE_RUNS || 1);
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

for (const site of sites) {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const results = [];
  for (let i = 0; i < runs; ++i) {
    // A fresh browser each time: a first visit, nothing cached, no service worker yet. (As
    // root, as here, Chromium runs only without its sandbox.)
    const chrome = await chromeLauncher.launch({
      chromePath: process.env.CHROME_PATH || '/usr/bin/chromium',
      chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync'],
    });
    try {
      const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error' },
                                       { extends: 'lighthouse:default', settings: { formFactor: 'mobile' } });
      results.push(lhr);
    } finally {
      await chrome.kill();
    }
  }
  server.close();
  const score = key => median(results.map(r => Math.round((r.categories[key].score ?? 0) * 100)));
  const ms = key => median(results.map(r => r.audits[key].numericValue ?? NaN));
  console.log(site);
  console.log(`  Lighthouse ${results[0].lighthouseVersion} mobile, median of ${runs}: performance ${score('performance')}, ` +
              `accessibility ${score('accessibility')}, best practices ${score('best-practices')}, SEO ${score('seo')}`);
  console.log(`  first contentful paint ${(ms('first-contentful-paint') / 1000).toFixed(1)} s, largest ${(ms('largest-contentful-paint') / 1000).toFixed(1)} s, ` +
              `speed index ${(ms('speed-index') / 1000).toFixed(1)} s, total blocking time ${(ms('total-blocking-time') / 1000).toFixed(2)} s, ` +
              `interactive ${(ms('interactive') / 1000).toFixed(1)} s, layout shift ${ms('cumulative-layout-shift').toFixed(3)}`);
  const last = results.at(-1);
  for (const key of ['accessibility', 'seo', 'best-practices']) {
    const failing = last.categories[key].auditRefs
      .map(ref => last.audits[ref.id])
      .filter(a => a && a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'notApplicable' && a.scoreDisplayMode !== 'manual');
    if (failing.length) console.log(`  ${key} misses: ${failing.map(a => a.id).join(', ')}`);
  }
}
