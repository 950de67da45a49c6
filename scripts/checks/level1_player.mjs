// Plays a level to its verdict the way a person would: reads the field the game reports
// (bubble centres and colours in screen pixels), tries every aim the game allows, follows each
// one as a straight line with one bounce off a side wall to the first bubble it meets, and
// scores the landing by the same-colour bubbles it would join (more for a colour the goals
// still want). It swaps to the next bubble when that one scores better, then drags a finger
// from above the shooter along the chosen aim. Used by the desktop and the browser checks.
//
//   await playToVerdict({ state, drag, tap, settle, log })
//     state()                 -> the automation state
//     drag(x1, y1, x2, y2)    a press, moves and a release, in game screen pixels
//     tap(name)               a tap on a named object (the swap icon)
//     settle()                waits a few frames
//   returns the last state

const MIN_ANGLE = 32;  // the game refuses aims flatter than 30 degrees

// Same-colour bubbles connected to b (b included), as a set.
function groupOf(grid, b, reach) {
  const seen = new Set([b]);
  const open = [b];
  while (open.length) {
    const x = open.pop();
    for (const n of grid) {
      if (n.color === b.color && !seen.has(n) && Math.hypot(n.at[0] - x.at[0], n.at[1] - x.at[1]) < reach) {
        seen.add(n);
        open.push(n);
      }
    }
  }
  return seen;
}

// Along the ray from p (unit d, up to maxT), the first bubble touched and the distance to it.
function firstContact(grid, p, d, contact, maxT) {
  let best = null, bestT = maxT;
  for (const b of grid) {
    const vx = b.at[0] - p[0], vy = b.at[1] - p[1];
    const t = vx * d[0] + vy * d[1];
    if (t <= 0) continue;
    const px = vx - d[0] * t, py = vy - d[1] * t;
    const dist2 = px * px + py * py;
    if (dist2 > contact * contact) continue;
    const hit = t - Math.sqrt(contact * contact - dist2);
    if (hit < bestT) { bestT = hit; best = b; }
  }
  return best ? { bubble: best, t: bestT } : null;
}

// Where a shot along d settles: the first bubble met, with at most one bounce off a side.
function flight(g, width, d) {
  const r = g.bubbleRadius, contact = r * 1.8;
  const s = g.shooter;
  const left = r * 0.9, right = width - r * 0.9;
  const toWall = d[0] > 0 ? (right - s[0]) / d[0] : d[0] < 0 ? (left - s[0]) / d[0] : Infinity;
  const first = firstContact(g.grid, s, d, contact, toWall);
  if (first) return { hit: first.bubble, at: [s[0] + d[0] * first.t, s[1] + d[1] * first.t], bounced: false };
  if (!isFinite(toWall)) return null;
  const wall = [s[0] + d[0] * toWall, s[1] + d[1] * toWall];
  const back = [-d[0], d[1]];
  const second = firstContact(g.grid, wall, back, contact, 4000);
  if (!second) return null;
  return { hit: second.bubble, at: [wall[0] + back[0] * second.t, wall[1] + back[1] * second.t], bounced: true };
}

function wanted(g, colour) {
  return (g.goals || []).some(x => x.color === colour && x.remaining > 0);
}

function value(g, land, colour) {
  const r = g.bubbleRadius, reach = r * 2.35;
  // The groups of the shot's colour that the landing point touches, joined by the shot.
  const joined = new Set();
  for (const b of g.grid) {
    if (b.color !== colour || joined.has(b)) continue;
    if (Math.hypot(b.at[0] - land.at[0], b.at[1] - land.at[1]) < reach) {
      for (const x of groupOf(g.grid, b, reach)) joined.add(x);
    }
  }
  const size = joined.size + 1;
  let v = size >= 3 ? 1000 + size * 100 : size * 20;
  if (size >= 3 && wanted(g, colour)) v += 800;
  if (size >= 3) {
    // Bubbles hanging only from the popped group fall too: count the ones no longer held by row 0.
    const held = new Set(), open = g.grid.filter(b => b.row === 0 && !joined.has(b));
    open.forEach(b => held.add(b));
    while (open.length) {
      const x = open.pop();
      for (const n of g.grid) {
        if (!held.has(n) && !joined.has(n) && Math.hypot(n.at[0] - x.at[0], n.at[1] - x.at[1]) < reach) {
          held.add(n);
          open.push(n);
        }
      }
    }
    v += (g.grid.length - joined.size - held.size) * 60;
  }
  return v + land.hit.row;  // deeper landings break ties
}

export function chooseAim(state, colour) {
  const g = state.game, width = state.screen.width;
  let best = null;
  for (let a = MIN_ANGLE; a <= 180 - MIN_ANGLE; a += 0.5) {
    const rad = a * Math.PI / 180;
    const d = [Math.cos(rad), -Math.sin(rad)];  // screen y grows downwards
    const land = flight(g, width, d);
    if (!land) continue;
    const v = value(g, land, colour);
    if (!best || v > best.value) best = { value: v, d, land, angle: a };
  }
  return best || { value: 0, d: [0.08, -1], land: null, angle: 85 };
}

export async function playToVerdict({ state, drag, tap, settle, log = () => {}, maxShots = 80 }) {
  let s = await state();
  for (let shot = 0; shot < maxShots; shot++) {
    for (let i = 0; i < 400 && !(s.game.canShoot || s.game.won || s.game.lost || s.popups.length); i++) {
      await settle();
      s = await state();
    }
    if (s.game.won || s.game.lost || s.popups.length) return s;
    let aim = chooseAim(s, s.game.current);
    if (tap && s.game.next) {
      const other = chooseAim(s, s.game.next);
      if (other.value > aim.value + 50) {
        const want = s.game.next;
        log(`swap ${s.game.current} for ${want}`);
        await tap('SwapBubblesIcon');
        for (let i = 0; i < 40; i++) {
          await settle();
          s = await state();
          if (s.game.current === want && s.game.canShoot) break;
        }
        aim = chooseAim(s, s.game.current);
      }
    }
    const sh = s.game.shooter;
    const from = [sh[0] + aim.d[0] * 90, sh[1] + aim.d[1] * 90];
    const to = [sh[0] + aim.d[0] * 320, sh[1] + aim.d[1] * 320];
    const hit = aim.land ? `${aim.land.hit.color} (${aim.land.hit.row}, ${aim.land.hit.column})${aim.land.bounced ? ' off the wall' : ''}` : 'the top';
    log(`shot ${shot + 1}: ${s.game.current} at ${hit} [${aim.value}]`);
    await drag(from[0], from[1], to[0], to[1]);
    await settle();
    s = await state();
  }
  return s;
}
