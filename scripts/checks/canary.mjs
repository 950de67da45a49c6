// A run of the real desktop game whose keys, secrets and tokens are all one unique marker,
// against the local account service: it logs in (device login, approved on the service's page),
// wins level 1, leaves level 2 in the middle, watches a rewarded advertisement for the life,
// then crashes on purpose and sends the crash report at the next start.
// The marker, and the login ticket and social token the service issued, must then be found
// nowhere but on the wire: not in the game's log, the events the collectors stored, the crash
// reports, any file of the game's data folder (the preferences database and its report queue
// included) or the texts on screen (the automation state of every step).
// Prints "N passed, M failed".   node canary.mjs GAME SCREENSHOT_DIR (the account service is the
// build's tools/account_service; the data folder is BUBBLEGROVE_DATA_DIR)
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';
import { serviceAddress } from './local_service.mjs';

const [game, shots] = process.argv.slice(2);
const serviceBinary = join(dirname(game), 'tools', 'account_service');
const work = mkdtempSync(join(tmpdir(), 'bg-canary-'));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const sleep = ms => new Promise(r => setTimeout(r, ms));

const marker = `cnry${randomBytes(12).toString('hex')}`;
// Every setting that is a key, a secret or a token; the ids that are not secrets stay plain.
const secretEnv = {
  BG_FACEBOOK_CLIENT_TOKEN: marker,
  BG_MEASUREMENT_API_SECRET: marker,
  BG_GAMEANALYTICS_GAME_KEY: marker,
  BG_GAMEANALYTICS_SECRET_KEY: marker,
  BG_FIREBASE_API_KEY: marker,
  BG_CRASH_DSN: `http://${marker}@127.0.0.1:9/7`,  // the service reads the key; the game gets its address below
};
const data = process.env.BUBBLEGROVE_DATA_DIR;
mkdirSync(data, { recursive: true });
const serviceLog = [];
const service = spawn(serviceBinary, ['--db', join(work, 'service.db'), '--port', '0', '--poll-interval', '1',
  '--title-id', 'BGCANARY', '--app-id', 'bubblegrove-canary', '--client-token', marker],
  { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...secretEnv, BG_MEASUREMENT_ID: 'G-CANARY' } });
service.stderr.on('data', d => serviceLog.push(String(d)));
const base = await serviceAddress(service);
Object.assign(process.env, secretEnv, {
  BG_BACKEND_URL: base, BG_GRAPH_URL: base, BG_BACKEND_TITLE_ID: 'BGCANARY', BG_FACEBOOK_APP_ID: 'bubblegrove-canary',
  BG_MEASUREMENT_URL: base, BG_MEASUREMENT_ID: 'G-CANARY', BG_GAMEANALYTICS_URL: base,
  BG_REMOTE_CONFIG_URL: base, BG_FIREBASE_INSTALLATIONS_URL: base, BG_FIREBASE_PROJECT_ID: 'bubblegrove-canary',
  BG_FIREBASE_APP_ID: '1:1:web:canary', BG_CRASH_DSN: `http://${marker}@${base.slice('http://'.length)}/7`,
});

const logs = [];    // the game's stderr of every run
const screens = []; // the automation state of every step: every text on screen
const adArgs = ['--automation', '--no-audio', '--ad-load-delay', '0.3', '--ad-duration', '2'];
function session(args) {
  const run = startGameSession(game, [...adArgs, ...args]);
  const state = run.state;
  run.state = async () => { const s = await state(); screens.push(JSON.stringify(s)); return s; };
  const until = run.until;
  run.until = async (pred, frames) => { const s = await until(pred, frames); screens.push(JSON.stringify(s)); return s; };
  run.end = async (signal) => {
    if (signal) run.g.kill(signal); else await run.g.send('quit');
    const code = await run.g.exited;
    logs.push(run.g.log());
    return code;
  };
  return run;
}
const has = (s, name) => s.objects.some(o => o.name === name);

try {
  // 1. Home: the consent, the login from the settings popup, then level 1 won.
  {
    const run = session(['--scene', 'home']);
    let s = await run.until(st => st.scene === 'home' && has(st, 'AgreeButton'), 300);
    await run.g.send('wait 30');
    for (let i = 0; i < 5 && has(s, 'AgreeButton'); i++) {
      await run.g.send('tapobj AgreeButton');
      s = await run.until(st => !has(st, 'AgreeButton'), 60);
    }
    await run.g.send('wait 30');
    await run.g.send('tapobj SettingsButton');
    s = await run.until(st => has(st, 'FbLoginButton'), 120);
    await run.g.send('wait 30');
    await run.g.send('tapobj FbLoginButton');
    s = await run.until(st => st.account && st.account.userCode, 300);
    const code = s.account && s.account.userCode;
    check(!!code, `the game shows a login code (${code})`);
    const approved = await fetch(`${base}/device`, {
      method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: `user_code=${encodeURIComponent(code || '')}&name=Canary+Player&action=approve`,
    });
    check(approved.status === 200, 'the service takes the approval');
    s = await run.until(st => st.account && st.account.view === 4, 900);
    check(s.account && s.account.view === 4, 'the game shows the login success');
    await run.g.send(`screenshot ${shots}/canary-login.png`);
    // The login's view, then the settings popup are closed, then Play.
    for (let i = 0; i < 4 && has(s, 'DoneButton'); i++) {
      await run.g.send('tapobj DoneButton');
      s = await run.until(st => !has(st, 'DoneButton'), 60);
    }
    for (let i = 0; i < 4 && s.popups.length; i++) {
      await run.g.send('tapobj CloseButton');
      s = await run.until(st => st.popups.length === 0, 60);
    }
    for (let i = 0; i < 5 && s.scene === 'home'; i++) {
      await run.g.send('tapobj PlayButton');
      s = await run.until(st => st.scene === 'game', 120);
    }
    s = await run.until(st => st.game && st.popups.includes('Popups/TutorialPopup'), 600);
    for (let i = 0; i < 4 && s.popups.includes('Popups/TutorialPopup'); i++) {
      await run.g.send('tapobj OkButton');
      s = await run.until(st => !st.popups.includes('Popups/TutorialPopup'), 150);
    }
    s = await run.until(st => st.popups.length === 0 && st.game.canShoot, 600);
    s = await playToVerdict({
      state: run.state,
      drag: (x1, y1, x2, y2) => run.g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
      tap: name => run.g.send(`tapobj ${name}`),
      settle: () => run.g.send('wait 20'),
      log: () => {},
    });
    check(s.game && s.game.won === true, 'level 1 is won');
    s = await run.until(st => st.popups.includes('Popups/WinPopup'), 900);
    await run.g.send(`screenshot ${shots}/canary-win.png`);
    await run.end();
  }
  // 2. Level 2 left in the middle: a life is lost.
  {
    const run = session(['--scene', 'game']);
    await run.until(st => st.game && st.popups.length > 0, 600);
    await run.g.send('wait 30');
    await run.end('SIGTERM');
  }
  // 3. The map: the lives popup's advertisement, watched to its end, for the life.
  {
    const run = session(['--scene', 'map']);
    let s = await run.until(st => st.map && st.services && st.services.rewardedAdLoaded, 900);
    s = await run.until(st => st.popups.includes('Popups/StartGamePopup'), 300);
    if (s.popups.includes('Popups/StartGamePopup')) await run.g.send('tapobj CloseButton');
    s = await run.until(st => st.popups.length === 0, 120);
    await run.g.send('wait 30');
    const pluses = ((await run.g.send('find Plus')).objects || []).sort((a, b) => a.rect[0] - b.rect[0]);
    if (pluses.length === 2) {
      const r = pluses[1].rect;
      await run.g.send(`tap ${Math.round(r[0] + r[2] / 2)} ${Math.round(r[1] + r[3] / 2)}`);
    }
    s = await run.until(st => st.popups.includes('Popups/BuyLivesPopup'), 120);
    await run.g.send('wait 40');
    await run.g.send('tapobj AdButton');
    s = await run.until(st => st.services.ad, 120);
    check(s.services.ad && s.services.ad.kind === 'rewarded', 'the rewarded test advertisement is on screen');
    await sleep(2500);
    s = await run.until(st => st.services.ad && st.services.ad.rewardEarned, 300);
    await run.g.send(`screenshot ${shots}/canary-ad.png`);
    await run.g.send('tapobj CloseAdButton');
    s = await run.until(st => !st.services.ad && st.services.lives === 5, 120);
    check(s.services.lives === 5, `the advertisement gave the life (lives ${s.services.lives})`);
    // The reports of the session reach the collectors before the game ends.
    await run.g.send('wait 120');
    await run.end();
  }
  // 4. A crash on purpose; the next start sends its report.
  {
    const crash = startGameSession(game, [...adArgs, '--scene', 'map', '--crash-on-purpose']);
    const code = await crash.g.exited;
    logs.push(crash.g.log());
    check(code !== 0, `the game crashed on purpose (exit ${code})`);
    const run = session(['--scene', 'map']);
    await run.until(st => st.map, 600);
    let reports = [];
    for (let i = 0; i < 50 && !reports.length; i++) {
      await run.g.send('wait 10');
      reports = await (await fetch(`${base}/_test/crash/reports`)).json();
    }
    check(reports.length === 1, `the next start sent the crash report (${reports.length})`);
    const [report] = reports;
    check(report && report.errors.length === 0 && report.event.debug_meta.images.length > 0 && report.event.sdk,
      `the collector can use all of the report: images, dated breadcrumbs, sdk (${JSON.stringify(report && report.errors)})`);
    check(report && !JSON.stringify(report).includes(data), 'the data folder\'s path is not in the crash report');
    await run.end();
  }
} catch (e) {
  failed++;
  console.log(`FAIL ${e.stack.split('\n').slice(0, 3).join(' ')}`);
}

// What the service issued: the login tickets and the social network's tokens.
const sql = q => spawnSync('sqlite3', [join(work, 'service.db'), q], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean);
const tickets = sql('SELECT ticket FROM sessions');
const tokens = sql('SELECT token FROM social_tokens');
check(tickets.length > 0 && tokens.length > 0, `the service issued a login ticket and a token (${tickets.length}, ${tokens.length})`);
const events = await (await fetch(`${base}/_test/analytics/events`)).json();
const channels = new Set(events.map(e => e.channel));
check(channels.has('measurement') && channels.has('gameanalytics'),
      `both collectors took the marker's keys and stored events (${events.length})`);
// The strict collectors took them: the named events dated and with a number for the session, the
// level's progression from its Start to its Complete with the attempts it took.
const named = events.filter(e => e.channel === 'measurement').map(e => e.event);
check(named.length > 0 && named.every(e => Number.isInteger(e.timestamp_micros) && Number.isInteger(e.params.session_id)),
      'every named event is dated and carries a number for its session');
const progression = events.filter(e => e.channel === 'gameanalytics' && e.event.category === 'progression')
  .map(e => e.event.event_id + (e.event.attempt_num ? ` #${e.event.attempt_num}` : ''));
check(progression.includes('Start:Level 1') && progression.includes('Complete:Level 1 #1') && progression.includes('Start:Level 2'),
      `the levels' progression starts and completes (${progression.join(', ')})`);
service.kill();

// Where the secrets must not be.
const crashReports = await (await fetch(`${base}/_test/crash/reports`)).json();
const places = [
  ['the game log', logs.join('\n')],
  ['the crash reports the collector took', JSON.stringify(crashReports)],
  ['the events stored at the collectors', JSON.stringify(events)],
  ['the texts on screen', screens.join('\n')],
];
const queue = spawnSync('sqlite3', [join(data, 'preferences.db'), 'SELECT * FROM report_queue'], { encoding: 'utf8' });
places.push(['the report queue table', queue.stdout || '']);
const files = [];
const walk = dir => {
  for (const name of existsSync(dir) ? readdirSync(dir) : []) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path); else files.push(path);
  }
};
walk(data);
for (const f of files) places.push([`the data file ${f.slice(data.length + 1)}`, readFileSync(f).toString('latin1')]);
check(files.some(f => f.endsWith('preferences.db')), `the data folder holds the preferences (${files.length} files)`);
const crashFiles = files.filter(f => /crash/i.test(f));
console.log(`     (${crashFiles.length} crash report files among them)`);

check(logs.join('').length > 1000 && screens.length > 20,
      `the searched log and screens are the session's (${logs.join('').length} bytes, ${screens.length} states)`);
const secrets = [['the marker', marker], ...tickets.map(t => ['a login ticket', t]), ...tokens.map(t => ['a social token', t])];
for (const [where, text] of places) {
  const found = secrets.filter(([, value]) => value && text.includes(value)).map(([what]) => what);
  check(found.length === 0, `no secret in ${where}${found.length ? ` (found ${[...new Set(found)].join(', ')})` : ''}`);
}

rmSync(work, { recursive: true, force: true });
console.log(`canary: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
