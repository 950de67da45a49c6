// The desktop game started with its automation channel: one command a line on its stdin, one
// JSON reply a line on its stdout; other output and replies nobody waits for are passed over.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

// send(cmd) resolves with the reply (or fails after replyMs, with the game's log); exited
// resolves with the exit code; log() is what the game wrote to stderr so far; kill(signal) sends
// the process a signal (SIGTERM is the platform closing the game, SIGKILL a crash).
export function startGame(game, args, replyMs) {
  const child = spawn(game, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const waiting = [];
  let log = '';
  child.stderr.on('data', d => { log += d; });
  createInterface({ input: child.stdout }).on('line', line => {
    if (line.startsWith('{') && waiting.length) waiting.shift()(JSON.parse(line));
  });
  const exited = new Promise(resolve => child.on('exit', code => resolve(code)));
  const send = cmd => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no reply to "${cmd}"\n${log}`)), replyMs);
    waiting.push(r => { clearTimeout(timer); resolve(r); });
    child.stdin.write(cmd + '\n');
  });
  return { send, exited, log: () => log, kill: signal => child.kill(signal) };
}

// The game with the automation state at hand: state() is the reported state; until(pred,
// frames) waits ten frames at a time until pred(state) holds or the frames are spent, and
// returns the last state.
export function startGameSession(game, args = ['--automation', '--no-audio'], replyMs = 30000) {
  const g = startGame(game, args, replyMs);
  const state = async () => (await g.send('state')).state;
  const until = async (pred, frames = 600) => {
    let s = await state();
    for (let i = 0; i < frames / 10 && !pred(s); i++) {
      await g.send('wait 10');
      s = await state();
    }
    return s;
  };
  return { g, state, until };
}
