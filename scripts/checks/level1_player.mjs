// Plays a level to its verdict the way a person would: reads the field the game reports
// (bubble centres and colours in screen pixels), picks the bubble of the shot's colour whose
// group is biggest and that a straight shot reaches first, and drags a finger from above the
// shooter towards it. No bounces are planned; a shot that meets another bubble first is simply
// not chosen. Used by the desktop check and the browser check with their own drag and state.
//
//   await playToVerdict({ state, drag, settle, log })
//     state()                      -> the automation state
//     drag(x1, y1, x2, y2)         a press, moves and a release, in game screen pixels
//     settle()                     waits a few frames
//   returns the last state (state.game.won or a popup tells the verdict)

const MIN_ANGLE = 33;  // the game refuses aims flatter than 30 degrees

function neighbours(grid, b, reach) {
  return grid.filter(o => o !== b && Math.hypot(o.at[0] - b.at[0], o.at[1] - b.at[1]) < reach);
}

// Same-colour bubbles connected to b (b included).
function group(grid, b, reach) {
  const seen = new Set([b]);
  const open = [b];
  while (open.length) {
    const x = open.pop();
    for (const n of neighbours(grid, x, reach)) {
      if (n.color === b.color && !seen.has(n)) { seen.add(n); open.push(n); }
    }
  }
  return seen.size;
}

// The first grid bubble a straight shot from s along unit d touches, or null.
function firstContact(grid, s, d, contact) {
  let best = null, bestT = Infinity;
  for (const b of grid) {
    const vx = b.at[0] - s[0], vy = b.at[1] - s[1];
    const t = vx * d[0] + vy * d[1];
    if (t <= 0) continue;
    const px = vx - d[0] * t, py = vy - d[1] * t;
    const dist2 = px * px + py * py;
    if (dist2 > contact * contact) continue;
    const hit = t - Math.sqrt(contact * contact - dist2);
    if (hit < bestT) { bestT = hit; best = b; }
  }
  return best;
}

export function chooseAim(g) {
  const s = g.shooter, r = g.bubbleRadius, grid = g.grid;
  const reach = r * 2.3, contact = r * 1.8;
  let best = null;
  for (const target of grid) {
    // Aim a little to either side of the centre as well: the best contact is often off-centre.
    for (const side of [0, -0.6, 0.6]) {
      const tx = target.at[0] + side * r, ty = target.at[1];
      const dx = tx - s[0], dy = ty - s[1];
      const len = Math.hypot(dx, dy);
      const d = [dx / len, dy / len];
      const angle = Math.atan2(-d[1], Math.abs(d[0])) * 180 / Math.PI;  // above the horizontal
      if (angle < MIN_ANGLE) continue;
      const hit = firstContact(grid, s, d, contact);
      if (!hit) continue;
      let value = 0;
      if (hit.color === g.current) value = 100 * group(grid, hit, reach);
      value += hit.row;  // deeper is safer
      if (!best || value > best.value) best = { value, d, hit };
    }
  }
  if (!best) return { d: [0.08, -1], hit: null, value: 0 };
  return best;
}

export async function playToVerdict({ state, drag, settle, log = () => {}, maxShots = 80 }) {
  let s = await state();
  for (let shot = 0; shot < maxShots; shot++) {
    // Wait until a shot is allowed, or a verdict.
    for (let i = 0; i < 400 && !(s.game.canShoot || s.game.won || s.game.lost || s.popups.length); i++) {
      await settle();
      s = await state();
    }
    if (s.game.won || s.game.lost || s.popups.length) return s;
    const aim = chooseAim(s.game);
    const sh = s.game.shooter;
    const from = [sh[0] + aim.d[0] * 90, sh[1] + aim.d[1] * 90];
    const to = [sh[0] + aim.d[0] * 320, sh[1] + aim.d[1] * 320];
    log(`shot ${shot + 1}: ${s.game.current} at ${aim.hit ? `${aim.hit.color} (${aim.hit.row}, ${aim.hit.column})` : 'the top'} [${aim.value}]`);
    await drag(from[0], from[1], to[0], to[1]);
    await settle();
    s = await state();
  }
  return s;
}
