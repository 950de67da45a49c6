// The game around the levels in the web build, on a phone-sized page in Debian's Chromium, as
// two sessions of one player:
//   1. a new player: the consent, Enter into level 1, Escape through the tutorial, the browser's
//      back pauses the level, the pause popup's settings, back out again; quitting goes to the
//      map, whose Settings reset the progress after the question (Enter says yes); the browser's
//      back on the map goes home;
//   2. the same player back with one life after a reload: a restart that would leave none opens
//      the lives popup; quitting takes the last one, and then Play opens the lives popup.
// Prints "N passed, M failed".   node browser_flow.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}
const top = st => st && st.popups[st.popups.length - 1];

const phone = await openPhone(site);
const { page, logs } = phone;
try {
  const game = gameDriver(page);
  const { until, tapObject } = game;
  const open = async () => {
    await page.goto(`${phone.url}?automation=1`);
    await page.waitForFunction(() => {
      try { const st = window.bgAutomation('state'); return st.ok && st.state.scene === 'home'; } catch { return false; }
    }, null, { timeout: 60000 });
  };
  // An action, then until `done` holds; tried again while a popup still opens (a person would).
  const act = async (action, done, ms = 6000) => {
    let st = null;
    for (let attempt = 0; attempt < 3; ++attempt) {
      await action();
      st = await until(done, ms);
      if (st && done(st)) return st;
    }
    return st;
  };
  const tap = name => () => tapObject(name);
  const key = name => () => page.keyboard.press(name);
  const back = () => page.goBack({ waitUntil: 'commit' }).catch(() => {});

  // 1. A new player's first session.
  await open();
  let s = await until(st => st.popups.includes('Popups/PrivacyPolicyPopup'));
  check(s && s.popups.includes('Popups/PrivacyPolicyPopup'), 'a new player is asked for consent');
  s = await act(tap('AgreeButton'), st => st.popups.length === 0);
  s = await act(key('Enter'), st => st.scene === 'game' && st.game && st.game.level === 1, 15000);
  check(s && s.scene === 'game', 'Enter on the home screen goes into level 1');
  s = await until(st => st.popups.includes('Popups/TutorialPopup'));
  s = await act(key('Escape'), st => st.popups.length === 0 && st.game.canShoot);
  check(s && s.popups.length === 0 && s.game.canShoot, 'Escape closes the tutorial');
  s = await act(back, st => top(st) === 'Popups/PausePopup');
  check(top(s) === 'Popups/PausePopup', "the browser's back pauses the level");
  check(page.url().startsWith(phone.url), 'and the page stays');
  s = await act(tap('SettingsButton'), st => top(st) === 'Popups/SettingsPopup');
  check(top(s) === 'Popups/SettingsPopup', 'the pause popup opens the settings');
  await page.waitForTimeout(800);  // the popup's opening is over
  await page.screenshot({ path: `${shots}/browser-pause-settings.png` });
  s = await act(back, st => top(st) === 'Popups/PausePopup');
  check(top(s) === 'Popups/PausePopup', "the browser's back closes the settings");
  s = await act(key('Escape'), st => st.popups.length === 0 && st.game.canShoot);
  check(s && s.popups.length === 0, 'Escape closes the pause');
  s = await act(key('Escape'), st => top(st) === 'Popups/PausePopup');
  s = await act(tap('QuitButton'), st => top(st) === 'Popups/ConfirmationPopup');
  s = await act(key('Enter'), st => st.scene === 'map', 15000);
  check(s && s.scene === 'map', 'Enter says yes to quitting: the map');
  const lives = s.services.lives;
  s = await until(st => top(st) === 'Popups/StartGamePopup');
  s = await act(back, st => st.popups.length === 0);
  check(s && s.popups.length === 0, "the browser's back closes the start popup");
  await page.waitForTimeout(800);  // the popup's opening is over
  await page.screenshot({ path: `${shots}/browser-map-home-settings.png` });
  s = await act(tap('SettingsButton'), st => top(st) === 'Popups/SettingsPopup');
  check(top(s) === 'Popups/SettingsPopup', 'the map opens the settings');
  s = await act(tap('ResetProgressButton'), st => top(st) === 'Popups/ConfirmationPopup');
  check(top(s) === 'Popups/ConfirmationPopup', 'reset asks first');
  s = await act(key('Enter'), st => top(st) === 'Popups/AlertPopup');
  check(top(s) === 'Popups/AlertPopup', 'Enter says yes and the player is told');
  s = await act(key('Enter'), st => top(st) === 'Popups/SettingsPopup');
  s = await act(key('Escape'), st => st.popups.length === 0 && st.map && st.map.nextLevel === 1, 10000);
  check(s && s.map && s.map.nextLevel === 1, 'the progress is reset: level 1 is next');
  check(s && s.services.lives === lives, 'lives stay as they were');
  s = await until(st => top(st) === 'Popups/StartGamePopup');
  if (top(s) === 'Popups/StartGamePopup') s = await act(key('Escape'), st => st.popups.length === 0);
  s = await act(back, st => st.scene === 'home', 15000);
  check(s && s.scene === 'home', "the browser's back on the map goes home");

  // 2. The same player comes back with one life.
  await page.goto(`${phone.url}no-such-page`);
  await page.evaluate(() => {
    localStorage.setItem('bg.num_lives', 'i:1');
    localStorage.removeItem('bg.next_life_time');
  });
  await open();
  s = await until(st => st.scene === 'home');
  check(s && s.map === undefined && s.scene === 'home', 'the reload opens the home screen');
  s = await act(tap('PlayButton'), st => st.scene === 'game' && st.game && st.game.level === 1, 15000);
  check(s && s.scene === 'game' && s.services.lives === 1, 'the reset player goes into level 1 again with one life');
  s = await until(st => st.popups.length === 0 && st.game.canShoot, 15000);
  s = await act(key('Escape'), st => top(st) === 'Popups/PausePopup');
  s = await act(tap('RestartButton'), st => top(st) === 'Popups/BuyLivesPopup');
  check(top(s) === 'Popups/BuyLivesPopup' && s.services.lives === 1, 'a restart that would leave no life opens the lives popup');
  s = await act(back, st => top(st) === 'Popups/PausePopup');
  s = await act(tap('QuitButton'), st => top(st) === 'Popups/ConfirmationPopup');
  s = await act(tap('YesButton'), st => st.scene === 'map', 15000);
  check(s && s.services.lives === 0, `quitting took the last life (${s && s.services.lives})`);
  s = await until(st => top(st) === 'Popups/StartGamePopup');
  s = await act(tap('PlayButton'), st => top(st) === 'Popups/BuyLivesPopup');
  check(top(s) === 'Popups/BuyLivesPopup' && s.scene === 'map', 'at 0 lives Play opens the lives popup');
  await page.waitForTimeout(800);  // the popup's opening is over
  await page.screenshot({ path: `${shots}/browser-start-without-lives.png` });
} finally {
  await phone.close();
}

const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
check(errors.length === 0, `no errors on the console${errors.length ? ': ' + errors.slice(0, 3).join(' | ') : ''}`);
console.log(`browser_flow: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
