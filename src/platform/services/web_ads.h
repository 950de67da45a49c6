#pragma once
// In the browser, a thin bridge to the page's own advertisement API when the page offers one
// (window.bgHostAds); without one (and on the desktop) MakeWebAdProvider gives null and the
// game uses the test network.
//
// The page's object:
//   bgHostAds.create(kind, unitId) -> handle   kind is "interstitial" or "rewarded"
//   bgHostAds.load(handle), bgHostAds.isLoaded(handle) -> bool, bgHostAds.show(handle),
//   bgHostAds.destroy(handle)
// and it reports back with
//   Module.ccall('bg_ad_event', null, ['number', 'string', 'string'], [handle, event, detail])
// where event is "failed" (detail: the reason), "reward" or "closed". Reports are delivered
// on the next frame; reports for a handle the game no longer holds are dropped.

#include <memory>

#include "platform/services/ad_provider.h"

namespace bg {

std::unique_ptr<AdProvider> MakeWebAdProvider();

}  // namespace bg
