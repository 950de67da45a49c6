// The Facebook login and cloud save in the web build in Debian's Chromium, against the local
// account service: wins level 1, logs in from the settings popup through the service's device
// login page (a second browser page enters the code and approves), and finds the player's
// record in the service. Prints "N passed, M failed".
//   node browser_account.mjs SITE_DIR SCREENSHOT_DIR ACCOUNT_SERVICE_BINARY
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';
import { serviceAddress } from './local_service.mjs';

const [site, shots, serviceBinary] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

// A service of its own on a free port (the page is told with ?local_services=), with the ids
// of the web build's settings (content/settings/OnlineServices.json).
const data = mkdtempSync(join(tmpdir(), 'bg-account-'));

const phone = await openPhone(site);
// Only the page's own origin may read the service's answers.
const service = spawn(serviceBinary, ['--db', join(data, 'service.db'), '--port', '0', '--page-origin', new URL(phone.url).origin, '--poll-interval', '1',
  '--title-id', 'BGLOCAL', '--app-id', 'bubblegrove-local', '--client-token', 'local-client-token'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await serviceAddress(service);
const { page, logs } = phone;
const url = `${phone.url}?automation=1&local_services=${encodeURIComponent(base)}`;
try {
  const game = gameDriver(page);
  const { state, until, tapObject, drag } = game;
  // Home first: consent, then Play goes into level 1 for a new player.
  const openHome = async () => {
    await page.goto(url);
    await page.waitForFunction(() => {
      try { return window.bgAutomation('state').state.scene === 'home'; } catch { return false; }
    }, null, { timeout: 60000 });
    for (let i = 0; i < 30; i++) {
      const st = await state();
      if (st.objects.some(o => o.name === 'AgreeButton')) {
        await tapObject('AgreeButton');
        await page.waitForTimeout(400);
      } else if (st.objects.some(o => o.name === 'SettingsButton')) {
        return st;
      }
      await page.waitForTimeout(100);
    }
    return state();
  };
  let s = await openHome();
  check(s.scene === 'home', 'the page opens the home screen');
  for (let i = 0; i < 5 && (await state()).scene === 'home'; i++) {
    await page.waitForTimeout(600);
    await tapObject('PlayButton');
    await until(st => st.scene !== 'home', 3000);
  }
  s = await game.openLevel1();
  check(s !== null, 'Play starts level 1');
  s = await playToVerdict({ state, drag, tap: tapObject, settle: () => page.waitForTimeout(250), log: () => {} });
  check(s.game.won === true, 'level 1 is won');
  s = await until(st => st.game && st.game.nextLevel === 2);
  check(s.game.nextLevel === 2, 'the next level is 2');

  // Home again, then the settings popup's login.
  s = await openHome();
  await page.waitForTimeout(600);
  await tapObject('SettingsButton');
  s = await until(st => st.objects.some(o => o.name === 'FbLoginButton'), 5000);
  check(s.objects.some(o => o.name === 'FbLoginButton'), 'the settings popup offers the login');
  await page.waitForTimeout(500);
  await tapObject('FbLoginButton');
  s = await until(st => st.account && st.account.userCode, 10000);
  const code = s.account && s.account.userCode;
  check(!!code, `the game shows a login code (${code})`);
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${shots}/browser-login-code.png` });

  // The person approves on the device page, in another tab.
  const approve = await page.context().newPage();
  await approve.goto(`${base}/device`);
  check((await approve.textContent('body')).includes('Local stand-in'), 'the device page says it is the local stand-in');
  await approve.fill('#user_code', code || '');
  await approve.fill('#name', 'Browser Player');
  await approve.click('#approve');
  check((await approve.textContent('#result')).includes('logged in'), 'the device page accepts the code');
  await approve.close();

  s = await until(st => st.account && st.account.view === 4 && st.account.syncState === 3, 20000);
  check(s.account.view === 4, 'the game shows the login success');
  check(s.account.syncState === 3, 'the record is transmitted');
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${shots}/browser-login-success.png` });
  const records = await (await fetch(`${base}/_test/records`)).json();
  const mine = records.find(r => r.name === 'Browser Player');
  let record = null;
  try { record = JSON.parse(mine.PlayerData); } catch {}
  check(record && record.nextLevel === 2, `the service holds the record with next level 2 (${mine && mine.PlayerData})`);
  const secrets = logs.filter(l => /EAAL[0-9A-F]{8}|access_token=(?!\*\*\*)/.test(l));
  check(secrets.length === 0, 'no token in the page log');
} catch (e) {
  failed++;
  console.log(`FAIL ${e.message}`);
  console.log(logs.slice(-15).join("\n"));
} finally {
  await phone.close();
  service.kill();
  rmSync(data, { recursive: true, force: true });
}
const errors = logs.filter(l => l.startsWith('page error'));
if (errors.length) console.log(errors.join('\n'));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
