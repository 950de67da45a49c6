// The test recorder in a played level: the level set up, the leftover shots started and the win
// popup opened give one line of the result file.
#include <fstream>
#include <sstream>

#include "game_flow_fixture.h"
#include "services/test_result_data_manager.h"
#include "ui/end_game_popups.h"

namespace bg::test {
namespace {

TEST_F(GameFlowTest, AWonLevelIsRecordedWhenTheRecorderIsOn) {
  TestResultDataManager* recorder = nullptr;
  {
    World::BuildScope scope(app.world());
    GameObject& keeper = app.world().CreateObject("TestResults");
    app.world().KeepAcrossLoads(keeper);
    recorder = &keeper.AddComponent<TestResultDataManager>();
    recorder->isDataPrint = true;
    recorder->folder = dir;
  }
  WriteLevel(2, /*shots=*/3, /*goal=*/5);
  Open(2);
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  std::ifstream in(dir / "Test Result.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // One shot of 3 fired, two left when the leftover sequence starts.
  EXPECT_TRUE(text.str().ends_with("Level-  2::  Score-  120::  usedBubbles-  98\n\n")) << text.str();
}

}  // namespace
}  // namespace bg::test
