// A confirmed store purchase on the frame thread, on a file-backed store with the player record
// and a full list of completed tokens. Arg 0: the purchase's frame (the journal read, the credit
// and its journal entry in one write, the completion report to a store that only takes note).
// Arg 1: the next frame, where the journal notes the completion.
// Target: under 100 us in each frame.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "account/data_manager.h"
#include "economy/purchase_manager.h"
#include "level/game_configuration.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

// A store that confirms at once and only notes the completion reports.
class NotingStore final : public StoreProvider, public StoreController {
 public:
  void Initialize(std::vector<std::string>, StoreListener& listener) override { listener.OnInitialized(*this); }
  void Poll() override {}
  const StoreProduct* Product(std::string_view) const override { return nullptr; }
  void InitiatePurchase(std::string_view) override {}
  void ConfirmPendingPurchase(const StorePurchase&) override { ++completed; }
  int completed = 0;
};

void BM_PurchaseCredited(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "bg-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    SqlitePreferences store(std::filesystem::path(folder) / "preferences.db");
    Preferences::SetStore(&store);
    GameConfiguration config;
    config.IapItems = {{"coins_pack_1", 500}, {"coins_pack_2", 1200}};
    SetSharedGameConfiguration(&config);
    Preferences::SetString(PreferenceKeys::PlayerData, R"({"coin":250,"nextLevel":40,"boosterList":[3,0,1,3,2]})");
    {
      HeadlessApp app;
      GameObject& o = app.world().CreateObject("Services");
      o.AddComponent<DataManager>(config);
      auto& manager = o.AddComponent<PurchaseManager>();
      manager.GameConfig = &config;
      manager.Store = std::make_unique<NotingStore>();
      app.Step();
      int n = 0;
      const std::string prefix(160, 't');  // store tokens are long
      for (int i = 0; i < 70; ++i) {
        manager.ProcessPurchase({"coins_pack_1", prefix + std::to_string(n++)});
        app.Step();
      }
      const bool purchaseFrame = state.range(0) == 0;
      for (auto _ : state) {
        if (!purchaseFrame) state.PauseTiming();
        manager.ProcessPurchase({"coins_pack_1", prefix + std::to_string(n++)});
        if (purchaseFrame) state.PauseTiming();
        else state.ResumeTiming();
        app.Step();
        if (purchaseFrame) state.ResumeTiming();
      }
      state.SetLabel(purchaseFrame ? "the purchase" : "the note a frame later");
    }
    SetSharedGameConfiguration(nullptr);
    Preferences::SetStore(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_PurchaseCredited)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
