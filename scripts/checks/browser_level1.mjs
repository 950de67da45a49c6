// The whole game from a first visit, in the web build in Debian's Chromium: a phone-sized page,
// real taps and finger drags on the canvas (aims chosen from the field the game reports). The
// home scene, level 1 won, the stored stars, the map with the fox walking to level 2, level 1
// started from its button, and after a page reload (browser storage) the same map.
// Prints "N passed, M failed".
//   node browser_level1.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';
import { playToVerdict } from './level1_player.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

const phone = await openPhone(site);
const { page, logs } = phone;
const url = `${phone.url}?automation=1`;
try {
  const game = gameDriver(page);
  const { state, until, tapObject, drag } = game;

  const top = st => st.popups[st.popups.length - 1];
  const near = (p, q, d) => p && q && Math.hypot(p[0] - q[0], p[1] - q[1]) < d;
  const button = (st, n) => st.map && st.map.buttons.find(x => x.level === n);
  // A tap that lands while a popup is still opening can miss its button on a busy machine: tap
  // again (a finger would) until `done` holds.
  const tapUntil = async (name, done, ms = 5000) => {
    let st = null;
    for (let attempt = 0; attempt < 4; ++attempt) {
      await tapObject(name);
      st = await until(done, ms);
      if (st && done(st)) return st;
    }
    return st;
  };
  const tapAt = async (st, at) => {
    const p = game.toPage(st, at[0], at[1]);
    await page.touchscreen.tap(p.x, p.y);
  };
  const openHome = async () => {
    await page.goto(url);
    await page.waitForFunction(() => {
      try { const st = window.bgAutomation('state'); return st.ok && st.state.scene === 'home'; } catch { return false; }
    }, null, { timeout: 60000 });
  };

  // A first visit: the home scene asks for consent; its play button takes a new player
  // straight into level 1.
  await openHome();
  let s = await until(st => st.popups.includes('Popups/PrivacyPolicyPopup'));
  check(s.scene === 'home' && s.popups.includes('Popups/PrivacyPolicyPopup'), `the game opens on the home scene with the consent (${s.scene})`);
  s = await tapUntil('AgreeButton', st => st.popups.length === 0);
  check(s.popups.length === 0, 'the consent is given');
  await page.waitForTimeout(500);
  await page.screenshot({ path: `${shots}/browser-home.png` });
  s = await tapUntil('PlayButton', st => st.scene === 'game' && st.popups.includes('Popups/TutorialPopup'), 15000);
  check(s.scene === 'game' && s.game.level === 1, `a new player goes straight into level 1 (scene "${s.scene}", level ${s.game.level})`);
  check(s.popups.includes('Popups/TutorialPopup'), 'with the tutorial');
  s = await tapUntil('OkButton', st => st.popups.length === 0 && st.game.canShoot);
  check(s.game.canShoot, 'the tutorial closes and the first shot is allowed');

  s = await playToVerdict({
    state, drag, tap: tapObject, settle: () => page.waitForTimeout(250), log: line => console.log(`     ${line}`),
  });
  check(s.game.won === true, `level 1 is won (score ${s.game.score})`);
  s = await until(st => st.popups[st.popups.length - 1] === 'Popups/WinPopup', 20000);
  check(s.popups[s.popups.length - 1] === 'Popups/WinPopup', 'the win popup opens');
  await page.waitForTimeout(1500);
  await page.screenshot({ path: `${shots}/browser-level1-win.png` });
  s = await state();
  check(s.game.stars >= 1 && s.game.stars === s.game.winStars, `stars stored: ${s.game.stars} (popup ${s.game.winStars})`);
  check(s.game.nextLevel === 2, `the next level is 2 (got ${s.game.nextLevel})`);
  const stored = await page.evaluate(() => localStorage.getItem('bg.level_stars_1'));
  check(stored === `i:${s.game.stars}`, `the stars are in browser storage ("${stored}")`);
  const stars = s.game.stars;

  // Closing the win popup goes to the map: the fox walks from level 1 to level 2.
  s = await tapUntil('CloseButton', st => st.scene === 'map' && st.map && st.map.buttons && st.map.buttons.length > 0, 15000);
  check(s.scene === 'map', `closing the win popup goes to the map (${s.scene})`);
  const one = button(s, 1);
  check(one && one.state === 'played' && one.stars === stars, `level 1 shows its ${stars} stars (${one && one.stars})`);
  check(s.map.avatar && !s.map.avatar.floating && near(s.map.avatar.at, one && one.at, 90), 'the fox starts at level 1');
  s = await until(st => st.map && st.map.avatar && st.map.avatar.floating);
  check(s.map.avatar.floating && near(s.map.avatar.at, button(s, 2).at, 90) && button(s, 2).state === 'current',
        'then walks to level 2, the current level');
  s = await until(st => top(st) === 'Popups/StartGamePopup');
  check(top(s) === 'Popups/StartGamePopup', 'on arrival the map offers level 2');
  s = await tapUntil('CloseButton', st => st.popups.length === 0);
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${shots}/browser-map.png` });

  // Level 1 from its button on the map.
  await tapAt(s, button(s, 1).at);
  s = await until(st => top(st) === 'Popups/StartGamePopup');
  check(top(s) === 'Popups/StartGamePopup', 'level 1 opens its start popup from the map');
  s = await tapUntil('PlayButton', st => st.scene === 'game' && st.game.level === 1, 15000);
  check(s.scene === 'game' && s.game.level === 1, `and its play button starts level 1 (${s.game.level})`);

  // A reload: the home scene, then the same map.
  await openHome();
  s = await until(st => st.scene === 'home');
  await page.waitForTimeout(300);
  s = await state();
  check(s.scene === 'home' && s.popups.length === 0, 'after a reload the home scene asks nothing more');
  s = await tapUntil('PlayButton', st => st.scene === 'map' && st.map && st.map.buttons && st.map.buttons.length > 0, 15000);
  check(s.scene === 'map' && button(s, 1).state === 'played' && button(s, 1).stars === stars &&
        button(s, 2).state === 'current', 'and its play button goes to the same map');
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await phone.close();
}
console.log(`browser level 1: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
