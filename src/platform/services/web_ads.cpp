/*
 * Connects the game's ad objects to the page's JavaScript API by integer handles. Calls go out
 * through the small JavaScript functions at the top; reports come back through bg_ad_event, which
 * only queues them. Poll drains the queue, and each report then looks up its handle in the
 * provider's map and raises the matching signal on the ad. Builds for other platforms get a
 * factory that returns null.
 */
#include "platform/services/web_ads.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <map>
#include <string>

#include "platform/core/log.h"

namespace bg {
namespace {

// clang-format off
EM_JS(int, bg_host_ads_present, (), {
  return (typeof window !== 'undefined' && window.bgHostAds && typeof window.bgHostAds.create === 'function') ? 1 : 0;
});
// The "| 0" turns undefined or any other non-number into 0, and an exception gives 0 too; 0
// therefore means that there is no ad object.
EM_JS(int, bg_host_ads_create, (const char* kind, const char* unit), {
  try { return window.bgHostAds.create(UTF8ToString(kind), UTF8ToString(unit)) | 0; } catch (e) { console.log('host ads: create failed: ' + e); return 0; }
});
// A method the page does not offer is skipped silently.
EM_JS(void, bg_host_ads_call, (const char* method, int handle), {
  try { const f = window.bgHostAds[UTF8ToString(method)]; if (typeof f === 'function') f.call(window.bgHostAds, handle); }
  catch (e) { console.log('host ads: ' + UTF8ToString(method) + ' failed: ' + e); }
});
EM_JS(int, bg_host_ads_loaded, (int handle), {
  try { return window.bgHostAds.isLoaded(handle) ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on

class WebAdObject;

class WebAdProvider final : public AdProvider {
 public:
  ~WebAdProvider() override;
  std::unique_ptr<AdObject> Create(AdKind kind, std::string unitId) override;
  void Poll() override { queue.Drain(); }

  FrameThreadQueue queue;
  // Holds no ownership: each ad enters itself on construction and leaves in its destructor, so the
  // provider must outlive its ads.
  std::map<int, WebAdObject*> ads;
};

// The exported C function receives no provider, so it finds the current one here.
WebAdProvider* gProvider = nullptr;

class WebAdObject final : public AdObject {
 public:
  WebAdObject(WebAdProvider& provider, AdKind kind, std::string unitId)
      : AdObject(kind, std::move(unitId)), provider_(provider) {
    handle_ = bg_host_ads_create(std::string(AdKindName(kind)).c_str(), this->unitId().c_str());
    if (handle_ != 0) provider_.ads[handle_] = this;
  }
  ~WebAdObject() override {
    if (handle_ == 0) return;
    provider_.ads.erase(handle_);
    bg_host_ads_call("destroy", handle_);
  }
  void Load() override {
    if (handle_ == 0) {
      FailedToLoad.Emit("The page's advertisement API gave no ad object.");
      return;
    }
    bg_host_ads_call("load", handle_);
  }
  bool IsLoaded() const override { return handle_ != 0 && bg_host_ads_loaded(handle_) != 0; }
  void Show() override {
    if (IsLoaded()) bg_host_ads_call("show", handle_);
  }

 private:
  WebAdProvider& provider_;
  int handle_ = 0;
};

WebAdProvider::~WebAdProvider() {
  // A provider made later may have taken the place already; it must not be cleared.
  if (gProvider == this) gProvider = nullptr;
}

std::unique_ptr<AdObject> WebAdProvider::Create(AdKind kind, std::string unitId) {
  return std::make_unique<WebAdObject>(*this, kind, std::move(unitId));
}

}  // namespace

std::unique_ptr<AdProvider> MakeWebAdProvider() {
  if (!bg_host_ads_present()) return nullptr;
  Log::Info("advertisements: the page's advertisement API is used");
  auto provider = std::make_unique<WebAdProvider>();
  gProvider = provider.get();
  return provider;
}

}  // namespace bg

extern "C" EMSCRIPTEN_KEEPALIVE void bg_ad_event(int handle, const char* event, const char* detail) {
  bg::WebAdProvider* provider = bg::gProvider;
  if (!provider) return;
  // The page's strings may be gone once this call returns, so the queued work gets copies, the
  // detail cut to 200 bytes.
  std::string e = event ? event : "";
  std::string d = detail ? std::string(detail).substr(0, 200) : std::string();
  provider->queue.Post([provider, handle, e, d] {
    // Looked up when the report is delivered, since the ad may be destroyed while the report
    // waits.
    auto it = provider->ads.find(handle);
    if (it == provider->ads.end()) return;  // an ad the game no longer holds
    bg::AdObject* ad = it->second;
    if (e == "failed") ad->FailedToLoad.Emit(d);
    else if (e == "reward") ad->RewardEarned.Emit();
    else if (e == "closed") ad->Closed.Emit();
  });
}

#else

namespace bg {
std::unique_ptr<AdProvider> MakeWebAdProvider() { return nullptr; }
}  // namespace bg

#endif
