// A coin pack bought through the test store and a rewarded test advertisement watched for a
// life, in the web build in Debian's Chromium, and both still there after a page reload:
//   1. a level is quit from the pause popup: one life is taken, the map opens;
//   2. the lives popup's ad button: the test advertisement runs to the end of its countdown and
//      is closed: the life is back; the shop, the first pack, the store sheet's buy: 500 coins;
//   3. a reload shows both.
// Prints "N passed, M failed".   node browser_shop_ads.mjs SITE_DIR SCREENSHOT_DIR
import { openPhone } from '../../tests/web/browser.mjs';
import { gameDriver } from './browser_game.mjs';

const [site, shots] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
}

const phone = await openPhone(site);
const { page, logs } = phone;
const ads = 'ad-load-delay=0.3&ad-duration=2';
try {
  const game = gameDriver(page);
  const { state, until, tapObject } = game;
  const open = async scene => {
    await page.goto(`${phone.url}?automation=1&scene=${scene}&${ads}`);
    await page.waitForFunction(s => {
      try { const st = window.bgAutomation('state'); return st.ok && st.state.scene === s; } catch { return false; }
    }, scene, { timeout: 60000 });
  };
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
  const tapRect = async (st, r) => {
    const p = game.toPage(st, r[0] + r[2] / 2, r[1] + r[3] / 2);
    await page.touchscreen.tap(p.x, p.y);
  };

  // 1. A level quit from the pause popup costs its life and goes to the map.
  await open('game');
  let s = await game.openLevel1();  // a new player: level 1, its tutorial closed
  check(s && s.game.canShoot, 'level 1 is ready for its first shot');
  const lives = s.services.lives;
  s = await tapUntil('PauseButton', st => st.popups.includes('Popups/PausePopup'));
  s = await tapUntil('QuitButton', st => st.popups.includes('Popups/ConfirmationPopup'));
  s = await tapUntil('YesButton', st => st.scene === 'map', 15000);
  check(s.scene === 'map' && s.services.lives === lives - 1, `quitting a level costs a life (${lives} -> ${s.services.lives})`);
  s = await until(st => top(st) === 'Popups/StartGamePopup', 8000);
  if (top(s) === 'Popups/StartGamePopup') s = await tapUntil('CloseButton', st => st.popups.length === 0);
  s = await until(st => st.services.rewardedAdLoaded, 10000);
  check(s.services.rewardedAdLoaded, 'a rewarded test advertisement is loaded');

  // 2. The lives popup's advertisement gives the life back.
  const pluses = () => s.objects.filter(o => o.name === 'Plus').sort((a, b) => a.rect[0] - b.rect[0]);
  check(pluses().length === 2, `the map shows the coin and life widgets (${pluses().length} plus buttons)`);
  await tapRect(s, pluses()[1].rect);
  s = await until(st => st.popups.includes('Popups/BuyLivesPopup'));
  await page.waitForTimeout(500);
  s = await tapUntil('AdButton', st => st.services.ad);
  check(s.services.ad && s.services.ad.kind === 'rewarded', 'the rewarded test advertisement is on screen');
  await page.screenshot({ path: `${shots}/browser-test-ad.png` });
  check(s.services.lives === lives - 1, 'no life before the advertisement ends');
  s = await until(st => st.services.ad && st.services.ad.rewardEarned, 10000);
  check(s.services.ad && s.services.ad.rewardEarned, 'the advertisement runs to the end');
  s = await tapUntil('CloseAdButton', st => !st.services.ad && st.services.lives === lives);
  check(s.services.lives === lives, `the watched advertisement gives the life back (lives ${s.services.lives})`);
  s = await until(st => st.popups.includes('Popups/AlertPopup'), 3000);
  if (s.popups.includes('Popups/AlertPopup')) s = await tapUntil('OkButton', st => !st.popups.includes('Popups/AlertPopup'));
  // Anything else still open (the lives popup) is closed.
  for (let i = 0; i < 3 && s.popups.length; ++i) s = await tapUntil('CloseButton', st => st.popups.length < s.popups.length);

  // The shop's first pack through the store sheet.
  const coins = s.services.coins;
  // The first pack's buy button (the shop lists the packs top down).
  const firstBuy = st => st.objects.filter(o => o.name === 'BuyButton').sort((a, b) => a.rect[1] - b.rect[1])[0];
  const shopOpen = st => st.popups.includes('Popups/BuyCoinsPopup') && firstBuy(st);
  const plus = pluses()[0].rect;
  for (let attempt = 0; attempt < 4 && !shopOpen(s); ++attempt) {
    await tapRect(s, plus);
    s = await until(shopOpen, 5000);
  }
  check(shopOpen(s), 'the coin shop opens');
  await page.waitForTimeout(500);
  s = await state();
  for (let attempt = 0; attempt < 4 && !(s.services && s.services.storeSheet); ++attempt) {
    await tapRect(s, firstBuy(s).rect);
    s = await until(st => st.services.storeSheet, 5000);
  }
  check(s.services.storeSheet, 'the store sheet opens');
  await page.screenshot({ path: `${shots}/browser-store-sheet.png` });
  s = await tapUntil('StoreBuyButton', st => st.services.coins !== coins);
  check(s.services.coins === coins + 500, `the pack's 500 coins are credited (${coins} -> ${s.services.coins})`);

  // 3. A reload keeps both.
  await open('map');
  s = await until(st => st.services && st.map);
  check(s.services.coins === coins + 500, `after a reload the coins are there (${s.services.coins})`);
  check(s.services.lives === lives, `and the life (${s.services.lives})`);
  const errors = logs.filter(l => /page error|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} finally {
  await phone.close();
}
function top(st) { return st && st.popups[st.popups.length - 1]; }
console.log(`browser shop and ads: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
