// The game on screens of several shapes, in the web build in Debian's Chromium: a small phone
// with a notch, a tablet and a landscape window. On each: the game area the page shows (the
// whole screen in portrait, the portrait game centred with the backdrop in landscape), the
// bars clear of the notch, every object of the home, the map and a level inside the game area,
// and real taps from the home scene through to a first shot in level 1 (a tap that landed
// elsewhere would never get there). Prints "N passed, M failed".
//   node browser_shapes.mjs SITE_DIR SCREENSHOT_DIR [--docs DIR]
// With --docs it also saves the home, the map and a level at the phone sizes of the docs.
import { chromium, chromiumFlags, chromiumPath } from '../../tests/web/browser.mjs';
import { serve } from '../web/serve.mjs';
import { gameDriver } from './browser_game.mjs';

const args = process.argv.slice(2);
const [site, shots] = args;
const docsAt = args.indexOf('--docs');
const docs = docsAt >= 0 ? args[docsAt + 1] : null;
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

// name, CSS size, device pixels per CSS pixel, notch insets (CSS pixels) or none
const shapes = [
  { name: '360x800', width: 360, height: 800, scale: 1, safe: [32, 24] },
  { name: '768x1024', width: 768, height: 1024, scale: 1, safe: null },
  { name: '900x500-landscape', width: 900, height: 500, scale: 1, safe: null },
];
const docShapes = [
  { name: '390x844', width: 390, height: 844, scale: 1, safe: [47, 34] },
  { name: '360x800', width: 360, height: 800, scale: 1, safe: null },
  { name: '412x915', width: 412, height: 915, scale: 1, safe: null },
  { name: '768x1024', width: 768, height: 1024, scale: 1, safe: null },
  // 1080 x 2400 device pixels at 2.625 per CSS pixel, saved at that size.
  { name: '1080x2400', width: 411, height: 914, scale: 2.625, safe: [24, 16] },
  { name: '1280x720-landscape', width: 1280, height: 720, scale: 1, safe: null },
];

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
const errors = [];

const near = (a, b, d = 1.5) => Math.abs(a - b) <= d;
// The objects the game reports that reach outside the screen (game pixels, y down), but for
// those made to reach past it: the backdrop pictures that cover any shape and the field's top
// line, drawn from edge to edge.
const wide = new Set(['Background', 'TopLine']);
const outside = st => st.objects.filter(o => !wide.has(o.name) && o.rect && o.rect[2] > 0 && o.rect[3] > 0 && (
  o.rect[0] < -1 || o.rect[1] < -1 || o.rect[0] + o.rect[2] > st.screen.width + 1 ||
  o.rect[1] + o.rect[3] > st.screen.height + 1)).map(o => o.name);

// The field spans the width of the screen, no bubble cut off at a side.
function checkFieldWidth(what, st) {
  const g = st.game && st.game.grid, r = st.game && st.game.bubbleRadius;
  if (!g || !g.length) { check(false, `${what}: the field is reported`); return; }
  const left = Math.min(...g.map(b => b.at[0] - r)), right = Math.max(...g.map(b => b.at[0] + r));
  check(left >= -1 && right <= st.screen.width + 1 && right - left >= 0.95 * st.screen.width,
        `${what}: the field spans the width (${Math.round(left)}..${Math.round(right)} of ${st.screen.width})`);
}

async function openShape(shape) {
  const context = await browser.newContext({
    viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: shape.scale,
    hasTouch: true, isMobile: shape.width < shape.height,
  });
  const page = await context.newPage();
  page.on('pageerror', e => errors.push(`${shape.name}: ${e.message}`));
  page.on('console', m => { if (/Aborted|exception/i.test(m.text())) errors.push(`${shape.name}: ${m.text()}`); });
  return { context, page, game: gameDriver(page) };
}

async function goto(page, query) {
  await page.goto(`${base}?automation=1&${query}`);
  await page.waitForFunction(() => {
    try { const s = window.bgAutomation('state'); return s.ok && !!s.state.view; } catch { return false; }
  }, null, { timeout: 60000 });
}

function checkView(shape, st) {
  const v = st.view;
  const portrait = shape.height >= shape.width;
  if (portrait) {
    check(near(v.x, 0) && near(v.y, 0) && near(v.width, shape.width) && near(v.height, shape.height) && !v.backdrop,
          `${shape.name}: the game takes the whole screen (${v.width}x${v.height} at ${v.x},${v.y})`);
  } else {
    check(v.backdrop && near(v.height, shape.height) && near(v.width, shape.height * 9 / 16, 2) &&
          near(v.x, (shape.width - v.width) / 2, 1.5),
          `${shape.name}: the portrait game is centred with the backdrop (${v.width}x${v.height} at ${v.x})`);
  }
  if (shape.safe) {
    check(near(v.safeTop, shape.safe[0], 0.6) && near(v.safeBottom, shape.safe[1], 0.6),
          `${shape.name}: the notch insets reach the game (${v.safeTop}, ${v.safeBottom})`);
  }
}

// The top of the highest bar must be below the notch: in game pixels, y down.
function checkClear(shape, st, names) {
  if (!shape.safe) return;
  const k = st.screen.height / st.view.height;
  for (const name of names) {
    const o = st.objects.findLast(x => x.name === name);
    check(o && o.rect[1] >= shape.safe[0] * k - 1, `${shape.name}: ${name} is below the notch (${o && o.rect[1]})`);
  }
}

try {
  for (const shape of shapes) {
    const { context, page, game } = await openShape(shape);
    const safe = shape.safe ? `&safe-area=${shape.safe.join(',')}` : '';
    try {
      await goto(page, safe.slice(1));
      let s = await game.until(st => st.scene === 'home' && st.popups.includes('Popups/PrivacyPolicyPopup'), 30000);
      checkView(shape, s);
      for (let i = 0; i < 4 && s.popups.length > 0; ++i) {
        await game.tapObject('AgreeButton');
        s = await game.until(st => st.popups.length === 0, 4000);
      }
      check(s.popups.length === 0, `${shape.name}: a tap on the consent's button closes it`);
      await page.waitForTimeout(400);
      s = await game.state();
      check(outside(s).length === 0, `${shape.name}: the home fits the screen (${outside(s).join(', ')})`);
      checkClear(shape, s, ['SettingsButton', 'Title']);
      await page.screenshot({ path: `${shots}/shape-${shape.name}-home.png` });
      for (let i = 0; i < 4 && s.scene !== 'game'; ++i) {
        await game.tapObject('PlayButton');
        s = await game.until(st => st.scene === 'game' && st.popups.includes('Popups/TutorialPopup'), 15000);
      }
      check(s.scene === 'game' && s.popups.includes('Popups/TutorialPopup'), `${shape.name}: the play button opens level 1`);
      for (let i = 0; i < 4 && s.popups.length > 0; ++i) {
        await game.tapObject('OkButton');
        s = await game.until(st => st.popups.length === 0 && st.game.canShoot, 5000);
      }
      check(s.game && s.game.canShoot, `${shape.name}: the tutorial's button closes it and level 1 waits for a shot`);
      await page.waitForTimeout(400);
      s = await game.state();
      checkClear(shape, s, ['TopBar']);
      check(outside(s).length === 0, `${shape.name}: the level fits the screen (${outside(s).join(', ')})`);
      checkFieldWidth(shape.name, s);
      await page.screenshot({ path: `${shots}/shape-${shape.name}-level.png` });
      if (shape === shapes[0]) {
        // The phone turned mid-level and back: the game follows, the field still fits.
        await page.setViewportSize({ width: shape.height, height: shape.width });
        s = await game.until(st => st.view.backdrop && st.view.windowWidth === shape.height, 5000);
        check(s.view.backdrop && near(s.view.height, shape.width), `${shape.name} turned: the game in the middle (${s.view.width}x${s.view.height})`);
        checkFieldWidth(`${shape.name} turned`, s);
        await page.screenshot({ path: `${shots}/shape-${shape.name}-turned.png` });
        await page.setViewportSize({ width: shape.width, height: shape.height });
        s = await game.until(st => !st.view.backdrop && st.view.windowWidth === shape.width, 5000);
        check(!s.view.backdrop && near(s.view.width, shape.width), `${shape.name} turned back: the whole screen again`);
        checkFieldWidth(`${shape.name} turned back`, s);
      }
    } finally {
      await context.close();
    }
  }

  if (docs) {
    for (const shape of docShapes) {
      const { context, page, game } = await openShape(shape);
      const safe = shape.safe ? `&safe-area=${shape.safe.join(',')}` : '';
      try {
        for (const scene of ['home', 'map', 'game']) {
          await goto(page, `scene=${scene}${safe}`);
          // The first visit's consent and the level's first card are closed for the picture.
          const first = scene === 'game' ? 'Popups/TutorialPopup' : scene === 'home' ? 'Popups/PrivacyPolicyPopup' : null;
          let s = await game.until(st => st.scene === scene && (!first || st.popups.includes(first)), 8000);
          for (let i = 0; i < 6 && s && s.popups.length > 0; ++i) {
            for (const name of ['AgreeButton', 'OkButton', 'CloseButton']) {
              if (s.objects.some(o => o.name === name)) { await game.tapObject(name); break; }
            }
            s = await game.until(st => st.popups.length === 0, 1500);
          }
          await page.waitForTimeout(900);
          await page.screenshot({ path: `${docs}/shape-${shape.name}-${scene}.png` });
        }
      } finally {
        await context.close();
      }
    }
  }
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.close();
}
console.log(`browser shapes: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
