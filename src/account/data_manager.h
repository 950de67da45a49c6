#pragma once
// Owner of the player record for the whole process. Created with the first scene and kept
// across scene changes; a later duplicate stays inert.

#include "account/player_data.h"
#include "level/bubble_types.h"
#include "level/game_configuration.h"
#include "platform/core/component.h"
#include "platform/core/signal.h"

namespace bg {

class PreferenceBatch;

enum class LoginType : int32_t { None = 0, Facebook = 1, Apple = 2 };

class DataManager : public Component {
 public:
  // Keeps its own copy of the tuning record: it outlives the scene that made it.
  explicit DataManager(const GameConfiguration& config) : gameConfiguration_(config) {}
  ~DataManager() override;

  // The active instance (the first one created), or null.
  static DataManager* Instance;

  bg::LoginType LoginType() const;
  void SetLoginType(bg::LoginType type);

  // Reads the record under "PlayerData"; absent or empty gives the default record (not written
  // until the next save). A record that does not parse is never dropped: its text is kept under
  // "PlayerData_damaged" (or "PlayerData_damaged_2", ... when that is taken), the log says so,
  // and play goes on from what could be recovered: the members still readable in the text, a
  // next level no lower than one past the highest level with stored stars, the coin balance.
  // The recovered record is saved at once, so the damage is met (and kept aside) only once.
  void LoadPlayerData();
  // What the player is to be told about their saved progress, once: the store or the record
  // was damaged and what could be read was recovered, or progress cannot be saved this session
  // (the store is read-only or kept in memory, or a write was refused during the session: the
  // disk or the browser's storage filled up). Taking it clears it; that progress cannot be
  // saved is told once a session, however many writes fail. Each write of the record holds
  // the whole record, so the first one the store takes again saves all of it.
  enum class ProgressNotice { None, Damaged, NotSaved };
  ProgressNotice TakeProgressNotice();
  // Other saved records the game recovered from (a damaged purchase journal kept aside) are told
  // the same way, once.
  void NoteRecoveredDamage() {
    if (notice_ == ProgressNotice::None) notice_ = ProgressNotice::Damaged;
  }
  bool SavePlayerData();

  // Advances the next level when `levelNumber` is it (a replay of an earlier level does not).
  // Does not save.
  void UpdateNextLevel(int levelNumber);

  // A won level, recorded the moment its goals are met, in one write: the next level (when it
  // was the next one) in the record, "unlocked_next_level", and the level's stars and best
  // score (never lowered). False when the store refused the write (nothing of it is kept then).
  bool RecordLevelWon(int levelNumber, int score, int stars);
  // A better score for a level already won (the leftover shots of a win add to it): stars and
  // best score, raised only, in one write.
  bool RecordLevelScore(int levelNumber, int score, int stars);
  int GetNextLevel() const { return playerData_.nextLevel; }

  // Starts the game's progress again, in one write: the next level back to 1, every level's
  // stars and best score gone, the map's chosen level and what unlocks with progress (chapters,
  // map features) as on a first start, and the record's reset count raised so that no copy made
  // before (the cloud's) brings the old progress back. Coins and boosters stay. False when the
  // store refused the write (nothing changed then).
  bool ResetProgress();
  // Raised once a reset is stored: an open map shows the progress as it now is.
  Signal<> ProgressWasReset;
  // The map's test tool (debug builds): the player's next level, from 1 to one past the last
  // shipped level, in one write. False for a number outside that range or a refused write.
  bool SetNextLevelForTesting(int level);

  // Sets the stock (replacing it) and saves at once.
  void UpdateBoosterValue(PurchasableBoosterBubbleType boosterType, int count);
  // 0 for a type outside the list.
  int GetBoosterValue(PurchasableBoosterBubbleType boosterType) const;

  const PlayerData& playerData() const { return playerData_; }
  // The cloud save replaces the record as a whole; the caller saves.
  void SetPlayerData(PlayerData data) { playerData_ = std::move(data); }
  const GameConfiguration& gameConfiguration() const { return gameConfiguration_; }

  static constexpr std::string_view preferenceKey = "PlayerData";

  // `record` replaces the player record in the same all-or-nothing write as `batch`: a coin
  // balance or a purchase goes together with the record's copy of it. False when the store
  // refused the write; the record in memory is then unchanged.
  bool CommitRecord(PreferenceBatch batch, PlayerData record);

 protected:
  void Awake() override;

 private:
  void KeepDamagedRecord(const std::string& text, const std::string& why);
  PlayerData RecoverRecord(const std::string& text) const;

  GameConfiguration gameConfiguration_;
  PlayerData playerData_;
  ProgressNotice notice_ = ProgressNotice::None;
  bool toldNotSaved_ = false;
};

}  // namespace bg
