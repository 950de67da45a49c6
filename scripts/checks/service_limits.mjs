// The local account service under clients that misbehave: idle half-open connections (a request
// begun and never finished), many
// connections dripping a byte a second, one upload of 10,000 keys. Each time, how long an
// ordinary request from another client waits for its answer (printed), which must be short.
// Prints "N passed, M failed".   node service_limits.mjs SERVICE_BINARY
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serviceAddress } from './local_service.mjs';

const [binary] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'bg-limits-'));
let passed = 0, failed = 0;
const check = (ok, what) => { if (ok) passed++; else failed++; console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); };
const sleep = ms => new Promise(r => setTimeout(r, ms));
const service = spawn(binary, ['--db', join(work, 'service.db'), '--port', '0', '--poll-interval', '1',
  '--title-id', 'BGLIMITS', '--app-id', 'limits', '--client-token', 'limits-token'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await serviceAddress(service);
const port = Number(new URL(base).port);
const form = { 'Content-Type': 'application/x-www-form-urlencoded' };
const appToken = 'access_token=' + encodeURIComponent('limits|limits-token');

// An ordinary request's wait, in seconds (Infinity when it gets no answer within `limit`).
async function wait(limit = 30) {
  const started = performance.now();
  try {
    await (await fetch(`${base}/device`, { signal: AbortSignal.timeout(limit * 1000) })).text();
    return (performance.now() - started) / 1000;
  } catch { return Infinity; }
}
const held = [];
function open(n, drip) {
  for (let i = 0; i < n; i++) {
    const s = connect(port, '127.0.0.1');
    s.on('error', () => {});
    // Half-open: a request begun and never finished.
    if (!drip) s.write('GET /device HTTP/1.1\r\n');
    if (drip) {
      const timer = setInterval(() => s.write('G'), 1000);
      s.on('close', () => clearInterval(timer));
    }
    held.push(s);
  }
}
function release() { for (const s of held.splice(0)) s.destroy(); }

try {
  // A player: the device login approved on the page, then the backend's session.
  const code = await (await fetch(`${base}/v23.0/device/login`, { method: 'POST', headers: form, body: `${appToken}&scope=public_profile` })).json();
  await fetch(`${base}/device`, { method: 'POST', headers: form, body: `user_code=${code.user_code}&name=Limits&action=approve` });
  let token;
  for (let i = 0; i < 10 && !token; i++) {
    await sleep(1100);
    token = (await (await fetch(`${base}/v23.0/device/login_status`, { method: 'POST', headers: form, body: `${appToken}&code=${code.code}` })).json()).access_token;
  }
  const login = await (await fetch(`${base}/Client/LoginWithFacebook`, { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ TitleId: 'BGLIMITS', AccessToken: token, CreateAccount: true }) })).json();
  const ticket = login.data.SessionTicket;

  console.log(`     an ordinary request alone: ${(await wait()).toFixed(3)} s`);
  open(14, false);
  await sleep(1000);
  const idle = await wait();
  release();
  console.log(`     with 14 idle half-open connections: ${idle.toFixed(3)} s`);
  check(idle < 1, 'idle connections hold up no other request');

  open(64, true);
  await sleep(1500);
  const dripping = await wait(30);
  release();
  console.log(`     with 64 connections dripping a byte a second: ${dripping === Infinity ? 'no answer in 30 s' : dripping.toFixed(3) + ' s'}`);
  check(dripping < 1, 'dripping connections hold up no other request');

  const data = {};
  for (let i = 0; i < 10000; i++) data[`key${i}`] = 'value';
  const uploadStarted = performance.now();
  const upload = fetch(`${base}/Client/UpdateUserData`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Authorization': ticket },
    body: JSON.stringify({ Data: data }) }).then(r => r.json());
  await sleep(50);
  const beside = await (async () => {
    const started = performance.now();
    await (await fetch(`${base}/Client/GetUserData`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Authorization': ticket },
      body: '{}' })).json();
    return (performance.now() - started) / 1000;
  })();
  const answer = await upload;
  const uploadTook = (performance.now() - uploadStarted) / 1000;
  console.log(`     a 10,000-key upload: answered in ${uploadTook.toFixed(3)} s (${answer.error || answer.status}); a read beside it waited ${beside.toFixed(3)} s`);
  check(beside < 1, 'a huge upload holds up no other request');
  check(answer.errorCode === 1000, 'a huge upload is refused as the real backend does');
} catch (e) {
  failed++;
  console.log(`FAIL ${e.stack.split('\n').slice(0, 3).join(' ')}`);
}
release();
service.kill();
rmSync(work, { recursive: true, force: true });
console.log(`service limits: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
