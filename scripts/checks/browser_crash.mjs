// A crash on purpose in the web build (?crash-on-purpose=1), in Debian's Chromium: the page's
// hook keeps the report in the browser's storage; the next visit uploads it to the local
// service's crash collector and removes it. Prints "N passed, M failed".
//   node browser_crash.mjs SITE_DIR SCREENSHOT_DIR ACCOUNT_SERVICE_BINARY
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPhone } from '../../tests/web/browser.mjs';
import { serviceAddress } from './local_service.mjs';

const [site, , serviceBinary] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

const data = mkdtempSync(join(tmpdir(), 'bg-crash-'));

const phone = await openPhone(site);
// Only the page's own origin may read the service's answers.
const service = spawn(serviceBinary, ['--db', join(data, 'service.db'), '--port', '0', '--page-origin', new URL(phone.url).origin],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await serviceAddress(service);
const { page, logs } = phone;
const url = `${phone.url}?automation=1&local_services=${encodeURIComponent(base)}`;
const storedReports = () => page.evaluate(() => Object.keys(localStorage).filter(k => k.startsWith('bg.crash.'))
  .map(k => localStorage.getItem(k)));
try {
  await page.goto(`${url}&crash-on-purpose=1`);
  await page.waitForFunction(() => Object.keys(localStorage).some(k => k.startsWith('bg.crash.')), null, { timeout: 60000 });
  const [report] = await storedReports();
  check(report.startsWith('Bubble Grove crash report\n'), 'the crash left a report in the browser storage');
  check(/\nplatform: web\n/.test(report) && /\n--- log\n[\s\S]*crashing on purpose[\s\S]*\n--- end\n$/.test(report),
    'the report names the platform and carries the last log lines');
  const eventId = (/\nevent_id: ([0-9a-f]{32})\n/.exec(report) || [])[1];
  console.log(`     ${report.split('\n').filter(l => /^(signal|detail): /.test(l)).join('; ')}`);

  // The next visit sends it.
  await page.goto(url);
  let listed = [];
  for (let i = 0; i < 100 && !listed.length; i++) {
    await page.waitForTimeout(200);
    listed = await (await fetch(`${base}/_test/crash/reports`)).json();
  }
  check(listed.length === 1 && listed[0].event_id === eventId, `the collector took the report (${listed.length})`);
  if (!listed.length) console.log(logs.filter(l => /crash|envelope/i.test(l)).join('\n'));
  check(listed.length === 1 && listed[0].event.contexts.os.name === 'web', 'the event names the web platform');
  await page.waitForTimeout(500);
  check((await storedReports()).length === 0, 'the accepted report is gone from the browser storage');
} catch (e) {
  failed++;
  console.log(`FAIL ${e.message}`);
  console.log(logs.slice(-15).join('\n'));
} finally {
  await phone.close();
  service.kill();
  rmSync(data, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
