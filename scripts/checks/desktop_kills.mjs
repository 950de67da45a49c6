// Kills the real game at random moments while it writes and checks what it left behind.
// Each round starts the game on the same data folder and either
//   - closes it in the middle of a level (SIGTERM, which takes a life) and SIGKILLs it a random
//     0-30 ms later (half the time close to when the life is written, as learnt so far), or
//   - plays the level and SIGKILLs it a random moment into the play: between shots, during a
//     shot, while the goals are met and the win is written, or during the win popup.
// After every kill the store (a copy of it, as the next start would find it) must be intact,
// hold lives in range with a due time for the next life whenever lives are below the maximum,
// and hold no half-recorded win: every level before the next level has its stars and best
// score, and no level at or past it has stars. The next start must open on the next level.
// Prints "N passed, M failed" and the figures.
//   node desktop_kills.mjs GAME SCREENSHOT_DIR      (KILLS, KILL_SEED from the environment)
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game] = process.argv.slice(2);
const data = process.env.BUBBLEGROVE_DATA_DIR;
const rounds = Number(process.env.KILLS || 8);
const seed = Number(process.env.KILL_SEED || Math.floor(Math.random() * 1e9));
const playShare = Number(process.env.KILL_PLAY_SHARE || 0.4);  // rounds that play, the others close
const config = JSON.parse(readFileSync(new URL('../../content/gameconfiguration.json', import.meta.url)));
const maxLives = config.maxLives;
const lastLevel = readdirSync(new URL('../../content/levels/', import.meta.url)).filter(f => /^\d+\.json$/.test(f)).length;

let passed = 0, failed = 0;
const failures = [];
function check(ok, what) {
  if (ok) { passed++; } else { failed++; failures.push(what); console.log(`FAIL ${what}`); }
  return ok;
}

// A small seeded generator, so that a failing run can be repeated with KILL_SEED.
let state = seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (a, b) => a + Math.floor(random() * (b - a + 1));
const sleep = ms => new Promise(r => setTimeout(r, ms));
// Waits `us` microseconds without giving up the thread: the game shuts down in a few
// milliseconds, finer than timers go.
function spin(us) {
  const end = process.hrtime.bigint() + BigInt(us) * 1000n;
  while (process.hrtime.bigint() < end) {}
}

function open() {
  const session = startGameSession(game, ['--automation', '--no-audio', '--scene', 'game']);
  let gone = false;
  session.g.exited.then(() => { gone = true; });
  return { ...session, alive: () => !gone };
}

// The store as the next start finds it: the file and its -wal copied aside and read there.
function readStore() {
  const copy = mkdtempSync(join(tmpdir(), 'bg-kills-'));
  try {
    for (const f of ['preferences.db', 'preferences.db-wal']) {
      if (existsSync(join(data, f))) cpSync(join(data, f), join(copy, f));
    }
    const db = join(copy, 'preferences.db');
    if (!existsSync(db)) return { integrity: 'missing', values: {} };
    const integrity = execFileSync('sqlite3', [db, 'PRAGMA integrity_check'], { encoding: 'utf8' }).trim();
    const rows = execFileSync('sqlite3', ['-json', db, 'SELECT key, value FROM preferences'], { encoding: 'utf8' });
    const values = {};
    for (const r of rows.trim() ? JSON.parse(rows) : []) values[r.key] = r.value;
    return { integrity, values };
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// The invariants of a store left by a kill. Returns the next level it holds.
function checkStore(round, what) {
  const { integrity, values } = readStore();
  const at = `round ${round} (${what})`;
  check(integrity === 'ok', `${at}: the store is intact (${integrity})`);
  const damaged = readdirSync(data).filter(f => f.includes('.damaged'));
  check(damaged.length === 0, `${at}: nothing was kept aside as damaged (${damaged.join(', ')})`);
  if ('num_lives' in values) {
    const lives = Number(values.num_lives);
    check(lives >= 0 && lives <= maxLives, `${at}: lives in range (${lives})`);
    if (lives < maxLives) {
      check(typeof values.next_life_time === 'string' && values.next_life_time.length > 0,
            `${at}: ${lives} lives and a due time for the next one (${values.next_life_time})`);
    }
  }
  let next = 1;
  if (values.PlayerData) {
    const record = JSON.parse(values.PlayerData);
    next = record.nextLevel;
  }
  for (let k = 1; k <= lastLevel + 1; k++) {
    const stars = Number(values[`level_stars_${k}`] || 0);
    const score = Number(values[`level_score_${k}`] || 0);
    if (k < next) {
      check(stars >= 1 && score > 0, `${at}: level ${k} before the next level ${next} has its stars and best score (${stars}, ${score})`);
    } else {
      check(stars === 0, `${at}: level ${k}, not yet won (next level ${next}), has no stars (${stars})`);
    }
  }
  return next;
}

// Opens the game and waits until the level can be played (the goals popup gone, the tutorial
// of level 1 closed). Returns the run and the state, or null when the game has no level to play.
async function openLevel(round, expected) {
  const run = open();
  let s = await run.until(st => st.game && st.game.level, 900);
  check(s.game && s.game.level === Math.min(expected, lastLevel),
        `round ${round}: the restart opens the next level ${expected} (got ${s.game && s.game.level})`);
  if (s.game && s.game.level === 1) {
    // Level 1 shows its tutorial two seconds in, after the goals. A tap while it still opens
    // can miss on a busy machine: tap again until it is gone.
    s = await run.until(st => st.popups.includes('Popups/TutorialPopup'), 900);
    for (let attempt = 0; attempt < 4 && s.popups.includes('Popups/TutorialPopup'); ++attempt) {
      await run.g.send('tapobj OkButton');
      s = await run.until(st => !st.popups.includes('Popups/TutorialPopup'), 150);
    }
  }
  s = await run.until(st => st.popups.length === 0 && st.game.canShoot, 900);
  return { run, s };
}

// Between rounds: lives back to the maximum with no countdown (as a refill bought with coins
// leaves them), done on the store while the game is not running.
function refillLives() {
  const db = join(data, 'preferences.db');
  execFileSync('sqlite3', [db, `UPDATE preferences SET value = ${maxLives} WHERE key = 'num_lives'; DELETE FROM preferences WHERE key = 'next_life_time'`]);
}

const figures = { rounds: 0, quitKills: 0, quitKilledWhileAlive: 0, nearLifeWrite: 0, playKills: 0, killedAfterWin: 0, wins: 0 };
// Microseconds after SIGTERM between which the life lost on closing is written.
const lifeWrite = { lo: 0, hi: 30000 };
console.log(`desktop kills: ${rounds} rounds, seed ${seed}`);
let next = 1;

// SIGTERM ends the game promptly at any moment: while it starts, and on a player record whose
// next level is far past the shipped levels (which must not make the start try level numbers).
for (const [what, nextLevel] of [['while it starts', 0], ['with a next level of 10000000', 10000000]]) {
  const folder = mkdtempSync(join(tmpdir(), 'bg-kills-start-'));
  if (nextLevel) {
    execFileSync('sqlite3', [join(folder, 'preferences.db'),
      'CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;' +
      `INSERT INTO preferences VALUES('PlayerData', 3, '{"coin":250,"nextLevel":${nextLevel},"boosterList":[3,3,3,3,3]}')`]);
  }
  const saved = process.env.BUBBLEGROVE_DATA_DIR;
  process.env.BUBBLEGROVE_DATA_DIR = folder;
  const run = open();
  process.env.BUBBLEGROVE_DATA_DIR = saved;
  if (nextLevel) {
    const s = await run.until(st => st.game && st.game.level, 300);
    check(s.game && s.game.level === lastLevel, `${what}: the game opens the last level (${s.game && s.game.level})`);
  } else {
    await sleep(between(50, 400));
  }
  const started = Date.now();
  run.g.kill('SIGTERM');
  const code = await Promise.race([run.g.exited, sleep(5000).then(() => 'timeout')]);
  const ms = Date.now() - started;
  check(code === 0 || code === null, `SIGTERM ${what} ends the game within 5 s (exit ${code}, ${ms} ms)`);
  if (code === 'timeout') { run.g.kill('SIGKILL'); await run.g.exited; }
  console.log(`     SIGTERM ${what}: exit ${code} after ${ms} ms`);
  rmSync(folder, { recursive: true, force: true });
}

// SIGTERM ends the game promptly and cleanly.
{
  const { run } = await openLevel(0, next);
  const started = Date.now();
  run.g.kill('SIGTERM');
  const code = await Promise.race([run.g.exited, sleep(5000).then(() => 'timeout')]);
  const ms = Date.now() - started;
  check(code === 0, `SIGTERM ends the game with exit 0 within 5 s (exit ${code}, ${ms} ms)`);
  if (code === 'timeout') { run.g.kill('SIGKILL'); await run.g.exited; }
  console.log(`     SIGTERM in the middle of level ${next}: exit ${code} after ${ms} ms`);
  next = checkStore(0, 'closed in a level');
}

for (let round = 1; round <= rounds; round++) {
  figures.rounds++;
  // Half the rounds start from full lives, so that the first life lost (the moment its
  // countdown begins) is killed into often.
  const { values } = readStore();
  if (Number(values.num_lives ?? maxLives) < 1 || random() < 0.5) refillLives();
  const { run } = await openLevel(round, next);
  const playRound = next <= lastLevel && random() < playShare;
  let what;
  if (!playRound) {
    // Closed in the middle of a level: the life it costs is written while the game shuts down.
    const shots = between(0, 2);
    for (let i = 0; i < shots; i++) {
      const s = await run.state();
      const aim = s.game.shooter ? s.game.shooter : [360, 1100];
      await run.g.send(`drag ${Math.round(aim[0])} ${Math.round(aim[1] - 150)} ${Math.round(aim[0] + between(-200, 200))} ${Math.round(aim[1] - 600)} 6`);
      await run.g.send('wait 30');
    }
    // Half the kills at any moment of the 30 ms the game takes to close, half close to the
    // moment it writes the life, learnt from the rounds so far (the life was taken or not).
    const near = random() < 0.5 && lifeWrite.hi < 30000;
    const delay = near ? between(Math.max(0, lifeWrite.lo - 1000), lifeWrite.hi + 1000) : between(0, 30000);
    const livesBefore = Number(readStore().values.num_lives ?? maxLives);
    run.g.kill('SIGTERM');
    spin(delay);
    run.g.kill('SIGKILL');
    const code = await run.g.exited;
    if (code === null) figures.quitKilledWhileAlive++;  // ended by the kill, not by itself
    figures.quitKills++;
    if (near) figures.nearLifeWrite++;
    const taken = Number(readStore().values.num_lives ?? maxLives) < livesBefore;
    if (taken) lifeWrite.hi = Math.min(lifeWrite.hi, delay);
    else lifeWrite.lo = Math.max(lifeWrite.lo, delay);
    if (lifeWrite.lo >= lifeWrite.hi) {  // the moment moves from run to run: look around it again
      lifeWrite.lo = Math.max(0, lifeWrite.hi - 2000);
      lifeWrite.hi += 2000;
    }
    what = `closed after ${shots} shots, killed ${(delay / 1000).toFixed(1)} ms later${code === null ? '' : ' (it had already exited)'}`;
  } else {
    // Played, and killed at a random moment of the play.
    const killAtShot = between(1, 30);
    const afterMs = between(0, 1500);
    let shot = 0, killed = false;
    const kill = async () => {
      if (killed) return;
      killed = true;
      await sleep(afterMs);
      run.g.kill('SIGKILL');
    };
    let s;
    try {
      s = await playToVerdict({
        state: async () => { if (killed) throw new Error('killed'); return run.state(); },
        drag: async (x1, y1, x2, y2) => {
          if (killed) throw new Error('killed');
          const reply = run.g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`);
          if (++shot === killAtShot) { await kill(); throw new Error('killed'); }
          return reply;
        },
        tap: name => run.g.send(`tapobj ${name}`),
        settle: () => run.g.send('wait 20'),
        log: () => {},
      });
    } catch (e) {
      if (!killed) throw e;
    }
    if (!killed) {
      // The level ended before that shot: the kill lands while the win (or loss) is written,
      // during the leftover shots or at the popup.
      if (s && s.game.won) { figures.wins++; figures.killedAfterWin++; }
      await kill();
    }
    await run.g.exited.catch(() => {});
    figures.playKills++;
    what = killed && shot === killAtShot ? `killed ${afterMs} ms after shot ${shot}` : `killed ${afterMs} ms after the verdict (${s && s.game.won ? 'won' : 'lost'})`;
  }
  next = checkStore(round, what);
  console.log(`     round ${round}: ${what}; next level ${next}`);
}

// The last start after all the kills: the game opens where the store says, with no damage.
{
  const { run, s } = await openLevel(rounds + 1, next);
  check(!s.popups.some(p => /Damage|Progress/i.test(p)), `no damage shown after the kills (${s.popups.join(', ')})`);
  await run.g.send('quit');
  await run.g.exited;
}

console.log(`desktop kills: ${passed} passed, ${failed} failed; seed ${seed}; ` +
            `${figures.quitKills} kills while closing (${figures.quitKilledWhileAlive} before it had exited, ` +
            `${figures.nearLifeWrite} aimed near the life's write, found at ${(lifeWrite.lo / 1000).toFixed(1)}-${(lifeWrite.hi / 1000).toFixed(1)} ms), ` +
            `${figures.playKills} kills during play (${figures.killedAfterWin} right after a win)`);
process.exit(failed ? 1 : 0);
