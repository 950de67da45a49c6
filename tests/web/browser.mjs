// The browser side of the web checks: serves the built site on 127.0.0.1 and opens it in
// Debian's Chromium (Playwright, no downloaded browser) on a phone held upright.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { serve } from '../../scripts/web/serve.mjs';

export { chromium };

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch {}
  }
  return '/usr/bin/chromium';
}

export const chromiumFlags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                              '--disable-sync', '--no-first-run'];
// A phone held upright.
export const phoneContext = { viewport: { width: 405, height: 720 }, hasTouch: true, isMobile: true };

// Returns the site's address (ending in "/"), a 405 x 720 touch page not yet loaded, the lines
// the page logs (its errors as "page error: ...") and close(), which stops browser and server.
export async function openPhone(site) {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  let browser = null;
  const close = async () => {
    if (browser) await browser.close();
    server.close();
  };
  try {
    browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
    const context = await browser.newContext(phoneContext);
    const page = await context.newPage();
    const logs = [];
    page.on('console', m => logs.push(m.text()));
    page.on('pageerror', e => logs.push(`page error: ${e.message}`));
    return { url, page, logs, close };
  } catch (e) {
    await close();
    throw e;
  }
}
