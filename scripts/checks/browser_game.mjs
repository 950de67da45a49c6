// Driving the game in a browser page over its automation channel, for the browser checks:
// the game's state, waits on it, taps on named objects and finger drags in game pixels.
//   const game = gameDriver(page);  await game.openLevel1(url);  ...
export function gameDriver(page) {
  const state = () => page.evaluate(() => window.bgAutomation('state').state);
  const until = async (pred, ms = 15000) => {
    const end = Date.now() + ms;
    for (;;) {
      let s = null;
      try { s = await state(); } catch {}
      if ((s && pred(s)) || Date.now() > end) return s;
      await page.waitForTimeout(60);
    }
  };
  // Loads the page and waits until a level is being played.
  const load = async url => {
    await page.goto(url);
    await page.waitForFunction(() => {
      try { const s = window.bgAutomation('state'); return s.ok && s.state.game && s.state.game.level > 0; } catch { return false; }
    }, null, { timeout: 60000 });
  };
  // Game screen pixels to page pixels.
  const toPage = (st, x, y) => ({
    x: st.view.x + x * st.view.width / st.screen.width,
    y: st.view.y + y * st.view.height / st.screen.height,
  });
  // A tap on the named object; of several, the one drawn last (the popup on top).
  const tapObject = async name => {
    const st = await state();
    const o = st.objects.findLast(x => x.name === name);
    if (!o) return false;
    const p = toPage(st, o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2);
    await page.touchscreen.tap(p.x, p.y);
    return true;
  };
  // A finger drag: press, move along in six steps, lift.
  const drag = async (x1, y1, x2, y2) => {
    const st = await state();
    const a = toPage(st, x1, y1), b = toPage(st, x2, y2);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    for (let i = 1; i <= 6; i++) {
      await page.mouse.move(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6);
      await page.waitForTimeout(20);
    }
    await page.waitForTimeout(40);
    await page.mouse.up();
  };
  // From the page's address to level 1 ready for its first shot: the game opens on it with the
  // tutorial, which a tap closes (a player who has seen it gets the goals only). Returns the state
  // then (null when level 1 never became playable).
  // A tap that lands while the popup is still opening can miss its button on a busy machine:
  // tap again (a finger would) until the tutorial is gone.
  // (Without an address: on the page already loaded.)
  const openLevel1 = async url => {
    if (url) await load(url);
    let s = await until(st => st.popups.includes('Popups/TutorialPopup') ||
                              (st.game && st.game.level === 1 && st.popups.length === 0 && st.game.canShoot));
    if (!s || !s.game || s.game.level !== 1) return null;
    if (!s.popups.includes('Popups/TutorialPopup')) return s;
    for (let attempt = 0; attempt < 4; ++attempt) {
      await tapObject('OkButton');
      s = await until(st => st.popups.length === 0 && st.game.canShoot, 5000);
      if (s && s.popups.length === 0 && s.game.canShoot) break;
    }
    return s;
  };
  return { state, until, load, toPage, tapObject, drag, openLevel1 };
}
