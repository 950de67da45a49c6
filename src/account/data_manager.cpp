/*
 * Keeps the player record in memory and its stored copy in step. Awake loads the record once; text
 * that cannot be parsed is set aside under another key and a new record is built from what can
 * still be read. A win, a reset or a test jump edits a copy of the record, gathers the related
 * keys in one batch and hands both to CommitRecord, which replaces the record in memory only after
 * the store took the batch. Trouble met on the way is left as a notice that the game collects
 * through TakeProgressNotice.
 */
#include "account/data_manager.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "level/file_utils.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {

DataManager* DataManager::Instance = nullptr;

// A duplicate that is destroyed leaves the pointer to the first manager alone.
DataManager::~DataManager() {
  if (Instance == this) Instance = nullptr;
}

void DataManager::Awake() {
  world().KeepAcrossLoads(gameObject());
  if (Instance) return;  // a duplicate from a later scene: the first one stays in charge
  Instance = this;
  // How the store found its file is news for the player once a session: this owner lives for
  // the session.
  switch (Preferences::Store().Condition().state) {
    case StoreCondition::State::Healthy: break;
    case StoreCondition::State::Recovered: notice_ = ProgressNotice::Damaged; break;
    case StoreCondition::State::ReadOnly:
    case StoreCondition::State::MemoryOnly: notice_ = ProgressNotice::NotSaved; break;
  }
  // Loading comes after the switch, so a damaged record puts Damaged over a NotSaved notice.
  // TakeProgressNotice can still report NotSaved later, once a write has been refused.
  LoadPlayerData();
}

bg::LoginType DataManager::LoginType() const {
  return static_cast<bg::LoginType>(Preferences::GetInt(PreferenceKeys::LoginType, 0));
}

void DataManager::SetLoginType(bg::LoginType type) {
  Preferences::SetInt(PreferenceKeys::LoginType, static_cast<int>(type));
}

void DataManager::LoadPlayerData() {
  std::string text = Preferences::GetString(preferenceKey, "");
  if (text.empty()) {
    playerData_ = PlayerData::Default(gameConfiguration_);
    return;
  }
  std::string why;
  if (auto parsed = PlayerData::FromJson(text, &why)) {
    playerData_ = std::move(*parsed);
    return;
  }
  // The old text has to be copied before SavePlayerData runs below, because that overwrites the
  // same key with the recovered record.
  KeepDamagedRecord(text, why);
  playerData_ = RecoverRecord(text);
  notice_ = ProgressNotice::Damaged;
  if (!SavePlayerData()) Log::Error("the recovered player record could not be saved; it is used for this session");
}

PlayerData DataManager::RecoverRecord(const std::string& text) const {
  PlayerData fallback = PlayerData::Default(gameConfiguration_);
  // The coin balance also has a key of its own, so the fallback starts from that and uses the
  // default only when the key is absent.
  fallback.coin = Preferences::GetInt(PreferenceKeys::NumCoins, fallback.coin);
  PlayerData::Salvage read;
  PlayerData d = PlayerData::Recover(text, fallback, &read);
  // Every won level keeps its stars apart from the record: the player is at least one past the
  // highest of them (looked for among the shipped levels only).
  int highestWon = 0;
  const int last = FileUtils::LastShippedLevel();
  for (int n = last; n >= 1 && highestWon == 0; --n) {
    if (Preferences::GetInt(PreferenceKeys::LevelStarsKey(n), 0) > 0) highestWon = n;
  }
  // The higher source wins: with stars up to level 7, a record reading 5 becomes 8, while one
  // reading 12 stays 12. With no stars at all the floor is 1.
  d.nextLevel = std::max(d.nextLevel, highestWon + 1);
  Log::Info("player record recovered: next level " + std::to_string(d.nextLevel) +
            (read.nextLevel ? " (from the record)" : highestWon ? " (from the stars of the levels won)" : "") +
            ", " + std::to_string(read.boosters) + " of " + std::to_string(d.boosterList.size()) +
            " booster counts readable");
  return d;
}

DataManager::ProgressNotice DataManager::TakeProgressNotice() {
  // Refused writes are reported once per session, and only when no other notice is pending; a
  // pending Damaged goes out first and NotSaved follows on a later call.
  if (notice_ == ProgressNotice::None && !toldNotSaved_ && Preferences::RefusedWrites() > 0) {
    notice_ = ProgressNotice::NotSaved;
  }
  if (notice_ == ProgressNotice::NotSaved) toldNotSaved_ = true;
  return std::exchange(notice_, ProgressNotice::None);
}

void DataManager::KeepDamagedRecord(const std::string& text, const std::string& why) {
  // Never overwrite an earlier damaged record: each one may hold progress worth recovering.
  std::string key(PreferenceKeys::PlayerDataDamaged);
  // Looks for a free key: with the plain key and "_2" taken, the text goes under "_3".
  for (int n = 2; Preferences::HasKey(key) && n <= 1000; ++n) {
    key = std::string(PreferenceKeys::PlayerDataDamaged) + "_" + std::to_string(n);
  }
  bool kept = Preferences::SetString(key, text);
  if (kept) {
    Log::Error("player record under \"PlayerData\" is damaged (" + why + "); its text is kept under \"" + key +
               "\" and play goes on from what could be recovered");
  } else {
    Log::Error("player record under \"PlayerData\" is damaged (" + why + ") and could not be kept under \"" + key +
               "\"; play goes on from what could be recovered");
  }
}

bool DataManager::SavePlayerData() { return Preferences::SetString(preferenceKey, playerData_.ToJson()); }

namespace {
// Stars and best score of a level into the batch, when they beat what is stored.
void RaiseLevelResult(PreferenceBatch& batch, int levelNumber, int score, int stars) {
  // Stars and score are judged apart, so the bests may come from different plays: 2 stars and 5000
  // stored, then 3 stars and 4000, leaves 3 stars and 5000. A missing key counts as 0, so a zero
  // result writes nothing.
  const std::string starsKey = PreferenceKeys::LevelStarsKey(levelNumber);
  if (stars > Preferences::GetInt(starsKey, 0)) batch.SetInt(starsKey, stars);
  const std::string scoreKey = PreferenceKeys::LevelScoreKey(levelNumber);
  if (score > Preferences::GetInt(scoreKey, 0)) batch.SetInt(scoreKey, score);
}
}  // namespace

bool DataManager::RecordLevelWon(int levelNumber, int score, int stars) {
  PreferenceBatch batch;
  // Must be read before the record advances; calling UpdateNextLevel for this level first would
  // make the win look like a replay.
  const bool wasNext = levelNumber == playerData_.nextLevel;
  PlayerData after = playerData_;
  if (wasNext) {
    after.nextLevel = levelNumber + 1;
    batch.SetInt(PreferenceKeys::NextLevel, after.nextLevel);
  }
  // Written on replays too, which clears the flag of an earlier win. With next level 5, winning 5
  // stores 6 and 1; winning 3 leaves 5 and stores 0.
  batch.SetInt(PreferenceKeys::UnlockedNextLevel, wasNext ? 1 : 0);
  RaiseLevelResult(batch, levelNumber, score, stars);
  if (!CommitRecord(std::move(batch), std::move(after))) {
    Log::Error("level " + std::to_string(levelNumber) + " was won but the win could not be stored");
    return false;
  }
  return true;
}

bool DataManager::ResetProgress() {
  // Starting from a copy carries coins and boosters through the reset.
  PlayerData after = playerData_;
  after.nextLevel = 1;
  // Stops at INT_MAX, since adding one more would overflow a signed int.
  after.progressResets = playerData_.progressResets < INT_MAX ? playerData_.progressResets + 1 : INT_MAX;
  PreferenceBatch batch;
  // Stars and scores are kept only for levels that exist (a win needs its level): the shipped
  // levels bound the keys looked at.
  const int last = FileUtils::LastShippedLevel();
  for (int n = 1; n <= last; ++n) {
    for (const std::string& key : {PreferenceKeys::LevelStarsKey(n), PreferenceKeys::LevelScoreKey(n)}) {
      if (Preferences::HasKey(key)) batch.DeleteKey(key);
    }
  }
  for (std::string_view key : {PreferenceKeys::LastSelectedLevel, PreferenceKeys::UnlockedNextLevel,
                               PreferenceKeys::NextLevel, PreferenceKeys::ScrolledHeight}) {
    if (Preferences::HasKey(key)) batch.DeleteKey(key);
  }
  if (!CommitRecord(std::move(batch), std::move(after))) {
    Log::Error("the progress reset could not be stored; the progress stays as it was");
    return false;
  }
  Log::Info("progress reset (reset " + std::to_string(playerData_.progressResets) + ")");
  // Emitted after the commit, so listeners find the reset record in place; a failed reset emits
  // nothing.
  ProgressWasReset.Emit();
  return true;
}

bool DataManager::SetNextLevelForTesting(int level) {
  // One past the last shipped level is allowed, the state after winning them all: with 100 levels,
  // 1 to 101 pass.
  if (level < 1 || level > FileUtils::LastShippedLevel() + 1) return false;
  PlayerData after = playerData_;
  after.nextLevel = level;
  PreferenceBatch batch;
  batch.DeleteKey(PreferenceKeys::UnlockedNextLevel);  // no walk from a level won before
  return CommitRecord(std::move(batch), std::move(after));
}

bool DataManager::RecordLevelScore(int levelNumber, int score, int stars) {
  PreferenceBatch batch;
  RaiseLevelResult(batch, levelNumber, score, stars);
  // Nothing beaten means nothing to store, which counts as success.
  if (batch.Empty()) return true;
  return Preferences::Commit(batch);
}

// Changes memory only; the new value reaches the store with the next write of the record. A second
// call for the same level does nothing, as the next level has moved on.
void DataManager::UpdateNextLevel(int levelNumber) {
  if (levelNumber == playerData_.nextLevel) playerData_.nextLevel = levelNumber + 1;
}

void DataManager::UpdateBoosterValue(PurchasableBoosterBubbleType boosterType, int count) {
  auto i = ToIndex(boosterType);
  if (i < 0 || static_cast<size_t>(i) >= playerData_.boosterList.size()) {
    Log::Error("booster stock: no entry for booster " + std::to_string(i));
    return;
  }
  // The count replaces the old one, so callers pass the new total: 3 held and 2 gained means 5.
  playerData_.boosterList[static_cast<size_t>(i)] = count;
  SavePlayerData();
}

int DataManager::GetBoosterValue(PurchasableBoosterBubbleType boosterType) const {
  auto i = ToIndex(boosterType);
  if (i < 0 || static_cast<size_t>(i) >= playerData_.boosterList.size()) return 0;
  return playerData_.boosterList[static_cast<size_t>(i)];
}

bool DataManager::CommitRecord(PreferenceBatch batch, PlayerData record) {
  batch.SetString(preferenceKey, record.ToJson());
  // On refusal the record in memory stays as it was, so callers need not undo anything.
  if (!Preferences::Commit(batch)) return false;
  playerData_ = std::move(record);
  return true;
}

}  // namespace bg
