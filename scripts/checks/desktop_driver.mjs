// Drives the desktop game over its automation channel (one command a line on stdin, one JSON
// reply a line on stdout) and checks what it reports. Prints "N passed, M failed".
import { spawnSync } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import { startGame } from './game_channel.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

function start(args) {
  return startGame(game, ['--demo', '--automation', ...args], 20000);
}

function pngSize(file) {
  const b = readFileSync(file);
  const sig = b.subarray(0, 8).toString('hex') === '89504e470d0a1a0a';
  return sig ? [b.readUInt32BE(16), b.readUInt32BE(20)] : null;
}

const state = async g => (await g.send('state')).state;

// First run: press the button, flip the music switch, look at the screen.
{
  const g = start(['--no-audio']);
  await g.send('wait 60');  // the panel has slid in
  const s0 = await state(g);
  check(s0.scene === 'demo', `scene is "demo" (got "${s0.scene}")`);
  check(s0.screen.width === 540 && s0.screen.height === 960, 'screen is 540 x 960');
  const button = s0.objects.find(o => o.name === 'PopButton');
  check(button && button.interactable === true && button.rect[2] === 240, 'the button is listed with its rectangle');
  const before = s0.demo.presses;
  check(before === 0, 'a fresh data folder starts with no presses');
  const tap = await g.send('tapobj PopButton');
  check(tap.ok, 'tapobj PopButton');
  await g.send('wait 5');
  const s1 = await state(g);
  check(s1.demo.presses === before + 1, `one tap counts one press (${s1.demo.presses})`);
  check(s1.demo.wave === 2, 'the press drops a new wave');
  const label = s1.objects.find(o => o.name === 'PressCount');
  check(label && label.text.includes('once'), `the label says so ("${label && label.text}")`);
  // A tap beside the button does nothing.
  await g.send(`tap ${button.rect[0] - 40} ${button.rect[1] + 10}`);
  await g.send('wait 5');
  check((await state(g)).demo.presses === before + 1, 'a tap beside the button is not a press');
  await g.send('tapobj MusicSwitch');
  await g.send('wait 5');
  check((await state(g)).demo.musicMuted === true, 'the music switch mutes the music');
  const bad = await g.send('bogus');
  check(bad.ok === false && /unknown command/.test(bad.error), 'an unknown command is refused');
  await g.send('wait 180');
  const settled = await state(g);
  check(settled.demo.moving === 0, `the bubbles come to rest (${settled.demo.moving} moving)`);
  const shot = `${shots}/desktop-demo.png`;
  const r = await g.send(`screenshot ${shot}`);
  const size = r.ok && existsSync(shot) ? pngSize(shot) : null;
  check(size && size[0] === 540 && size[1] === 960, 'screenshot over the channel is a 540 x 960 PNG');
  const win = `${shots}/desktop-window.png`;
  const w = await g.send(`windowshot ${win}`);
  const wsize = w.ok && existsSync(win) ? pngSize(win) : null;
  check(wsize && wsize[0] === 540 && wsize[1] === 960, 'windowshot writes the window');
  await g.send('quit');
  check(await g.exited === 0, 'quits cleanly');
}

// Second run: the count and the switch were kept.
{
  const g = start(['--no-audio']);
  await g.send('wait 5');
  const s = await state(g);
  check(s.demo.presses === 1, `the press count is kept across runs (${s.demo.presses})`);
  check(s.demo.musicMuted === true, 'the music switch is kept across runs');
  await g.send('quit');
  await g.exited;
}

// --screenshot FILE --after SECONDS, in a window wider than 4:3: the game area at 4:3 in the
// middle, the backdrop around it, the whole window saved.
{
  const shot = `${shots}/desktop-wide.png`;
  const r = spawnSync(game, ['--demo', '--no-audio', '--size', '800x960', '--screenshot', shot, '--after', '1.5'],
                      { encoding: 'utf8', timeout: 20000 });
  check(r.status === 0 && existsSync(shot), '--screenshot writes a file and quits');
  const size = existsSync(shot) ? pngSize(shot) : null;
  check(size && size[0] === 800 && size[1] === 960, '--screenshot PNG is the window, backdrop and all');
}

// A window wider than the game: the backdrop at the sides, taps still land on the button.
{
  const g = start(['--no-audio', '--size', '800x960']);
  await g.send('wait 60');
  const s = await state(g);
  check(s.view.x === 40 && s.view.width === 720 && s.view.backdrop, `the game area is centred (${s.view.x}, ${s.view.width})`);
  // A real mouse click on the window, through X and SDL's events.
  const b = s.objects.find(o => o.name === 'PopButton');
  const x = Math.round(s.view.x + (b.rect[0] + b.rect[2] / 2) * s.view.width / s.screen.width);
  const y = Math.round(s.view.y + (b.rect[1] + b.rect[3] / 2) * s.view.height / s.screen.height);
  const wid = spawnSync('xdotool', ['search', '--sync', '--name', 'Bubble Grove'], { encoding: 'utf8' }).stdout.trim().split('\n')[0];
  const click = spawnSync('xdotool', ['mousemove', '--window', wid, String(x), String(y), 'click', '1'], { encoding: 'utf8' });
  check(click.status === 0, 'xdotool clicks the window');
  await g.send('wait 10');
  check((await state(g)).demo.presses === 2, 'a mouse click in the window with a backdrop presses the button');
  await g.send(`windowshot ${shots}/desktop-letterbox.png`);
  await g.send('quit');
  await g.exited;
}

// SDL's dummy driver: no display at all.
{
  const r = spawnSync(game, ['--demo', '--no-audio', '--quit-after', '0.5'],
                      { encoding: 'utf8', timeout: 20000, env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
  check(r.status === 0 && /first frame/.test(r.stderr), 'runs with SDL_VIDEODRIVER=dummy');
}

console.log(`desktop: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
