// The level editor in the desktop game under Xvfb, through the automation channel: a small level
// painted by taps and a drag, a fault marked and undone, the level tried in the real game scene
// and won by a player's aims (and back to the editor with the level as it was, nothing of the
// player's progress changed), rated by the bot with its progress bar, kept under "My levels",
// opened again after a restart, and opened from its share link (--level CODE). Takes the
// editor's screenshots. Prints "N passed, M failed".
//   node desktop_editor.mjs GAME SCREENSHOT_DIR
import { startGameSession } from './game_channel.mjs';
import { playToVerdict } from './level1_player.mjs';

const [game, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const args = ['--automation', '--no-audio', '--size', '540x960'];
const rowsOf = st => JSON.parse(st.editor.level).rows.map(r => r.trim().split(/\s+/));

// The centre of slot (r, c) of the editor's grid in screen pixels, from the grid's box (the
// editor's own layout: slots as wide as the box allows, at most 54 units; rows 0.87 of that).
function slotAt(st, r, c) {
  const grid = st.objects.find(o => o.name === 'Grid');
  const level = JSON.parse(st.editor.level);
  const [gx, gy, gw] = grid.rect;
  const s = Math.min(gw / level.columns, 54);
  const margin = (gw - s * level.columns) / 2;
  const x = gx + margin + (r % 2 ? s / 2 : 0) + s * (c + 0.5);
  const y = gy + s * 0.87 * r + s / 2;
  return [Math.round(x), Math.round(y)];
}

let run = startGameSession(game, [...args, '--scene', 'editor']);
let { g, state, until } = run;
let s = await until(st => st.scene === 'editor' && st.editor, 300);
check(s.scene === 'editor', `--scene editor opens the editor (got "${s.scene}")`);
check(s.editor.faults.some(f => f.includes('no bubbles')), 'an empty level is a fault: no bubbles');
await g.send('wait 20');
await g.send(`screenshot ${shots}/editor-empty.png`);

// Red on the whole top row by one drag, then the second row slot by slot by taps.
await g.send('tapobj Tile R');
const [x0, y0] = slotAt(s, 0, 0), [x9, y9] = slotAt(s, 0, 9);
await g.send(`drag ${x0} ${y0} ${x9} ${y9} 24`);
for (let c = 0; c < 9; c++) {
  const [x, y] = slotAt(s, 1, c);
  await g.send(`tap ${x} ${y}`);
}
s = await until(st => rowsOf(st)[1].every(t => t === 'R'), 60);
const rows = rowsOf(s);
check(rows[0].length === 10 && rows[0].every(t => t === 'R'), `the drag paints the top row red (${rows[0].join(' ')})`);
check(rows[1].every(t => t === 'R'), `the taps paint the second row (${rows[1].join(' ')})`);
check(s.editor.faults.length === 0, `a level of two red rows has no faults (${s.editor.faults})`);

// A bubble hanging from nothing: the fault is told and marked on its slot, and undone.
await g.send('tapobj Tile B');
await g.send('tapobj Cover ice');
await g.send('wait 20');  // a button acts a moment after the tap
const [fx, fy] = slotAt(s, 4, 3);
await g.send(`tap ${fx} ${fy}`);
s = await until(st => st.editor.faults.length > 0 && st.objects.some(o => o.name === 'Fault'), 60);
check(s.editor.faults.some(f => f.startsWith('rows[4][3]') && f.includes('does not hang')),
      `a lone bubble is a fault of its slot (${s.editor.faults})`);
check(rowsOf(s)[4][3] === 'Bi', 'the cover goes on the painted bubble');
check(s.objects.some(o => o.name === 'Fault'), 'the faulty slot is marked');
await g.send('wait 10');
await g.send(`screenshot ${shots}/editor-fault.png`);
await g.send('tapobj UndoButton');
s = await until(st => st.editor.faults.length === 0, 60);
check(s.editor.faults.length === 0 && rowsOf(s)[4][3] === '.', 'undo takes the lone bubble away again');
const painted = s.editor.level;

// Try, then quit from the pause popup: back to the editor.
await g.send('tapobj TryButton');
s = await until(st => st.scene === 'game' && st.game && st.popups.length === 0 && st.game.canShoot, 600);
await g.send('tapobj PauseButton');
await until(st => st.popups.includes('Popups/PausePopup'), 120);
await g.send('tapobj QuitButton');
await until(st => st.popups.includes('Popups/ConfirmationPopup'), 120);
await g.send('tapobj YesButton');
s = await until(st => st.scene === 'editor', 300);
check(s.scene === 'editor' && s.editor.level === painted, 'quitting a tried level from its pause popup goes back to the editor');
await g.send('wait 60');

// Try: the real game scene, won by a player's aims, then back to the editor as it was.
await g.send('tapobj TryButton');
s = await until(st => st.scene === 'game' && st.game && st.popups.length === 0 && st.game.canShoot, 600);
check(s.scene === 'game', 'Try opens the game scene');
s = await playToVerdict({
  state,
  drag: (x1, y1, x2, y2) => g.send(`drag ${Math.round(x1)} ${Math.round(y1)} ${Math.round(x2)} ${Math.round(y2)} 6`),
  tap: name => g.send(`tapobj ${name}`),
  settle: () => g.send('wait 20'),
});
check(s.game.won === true, `the tried level is won (score ${s.game.score})`);
s = await until(st => st.popups.includes('Popups/AlertPopup'), 900);
check(s.popups.includes('Popups/AlertPopup') && !s.popups.includes('Popups/WinPopup'), `a tried level ends with a note, not the win popup (${s.popups})`);
await g.send('tapobj OkButton');
s = await until(st => st.scene === 'editor', 300);
check(s.scene === 'editor', 'the note leads back to the editor');
check(s.editor.level === painted, 'the level is as it was left');
await g.send('wait 60');  // the fade into the editor

// Rate: the bot over 40 seeds, a progress bar while it runs.
await g.send('tapobj RateButton');
s = await until(st => st.editor.rating.played >= 5, 600);
check(s.editor.rating.running && s.objects.some(o => o.name === 'Progress'), `the rating runs with a progress bar (${s.editor.rating.played} of ${s.editor.rating.seeds})`);
await g.send(`screenshot ${shots}/editor-rating.png`);
s = await until(st => !st.editor.rating.running, 3000);
check(s.editor.rating.played === 40, `the bot played 40 games (${s.editor.rating.played})`);
check(s.editor.rating.wins > 30, `the model player wins most of them (${s.editor.rating.wins})`);
await g.send('wait 10');
await g.send(`screenshot ${shots}/editor-rated.png`);
await g.send('tapobj Take');
s = await until(st => st.editor.level !== painted, 60);
const taken = JSON.parse(s.editor.level);
check(s.editor.level !== painted && taken.stars[0] < taken.stars[1], `the suggestion is taken with one tap (${taken.shots} shots, stars ${taken.stars})`);

await g.send('wait 20');
// Keep, then "My levels".
await g.send('tapobj KeepButton');
s = await until(st => st.editor.kept !== '', 60);
check(s.editor.kept === 'My level 1', `Keep puts the level under a name (${s.editor.kept}: ${s.editor.notice})`);
await g.send('tapobj ShelfButton');
s = await until(st => st.objects.some(o => o.name === 'Name' && (o.text || '').startsWith('My level 1')), 60);
check(s.objects.some(o => o.name === 'Name'), 'My levels lists it');
await g.send('wait 10');
await g.send(`screenshot ${shots}/editor-my-levels.png`);
const kept = s.editor.level;
const code = s.editor.share_code;
check(code.length > 0 && code.length < 200, `the share code is short (${code.length} characters)`);
await g.send('quit');
await g.exited;

// A second start: the kept level opens from My levels.
run = startGameSession(game, [...args, '--scene', 'editor']);
({ g, state, until } = run);
s = await until(st => st.scene === 'editor' && st.editor, 300);
await g.send('tapobj ShelfButton');
await until(st => st.objects.some(o => o.name === 'Open'), 60);
await g.send('tapobj Open');
s = await until(st => st.editor.kept === 'My level 1', 60);
check(s.editor.level === kept, 'after a restart the kept level opens as it was kept');
await g.send('quit');
await g.exited;

// The share link: --level CODE opens the level in the editor; a damaged code is refused.
run = startGameSession(game, [...args, '--level', code]);
({ g, state, until } = run);
s = await until(st => st.scene === 'editor' && st.editor && st.editor.notice, 300);
check(s.scene === 'editor' && s.editor.level === kept, `the share link opens the level in the editor (${s.editor.notice})`);
await g.send('quit');
await g.exited;
const damaged = code.slice(0, 10) + (code[10] === 'A' ? 'B' : 'A') + code.slice(11);
run = startGameSession(game, [...args, '--level', damaged]);
({ g, state, until } = run);
s = await until(st => st.scene === 'editor' && st.editor && st.editor.notice, 300);
check(s.editor.notice.includes('damaged'), `a damaged code is refused with a message (${s.editor.notice})`);
await g.send('quit');
await g.exited;

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
