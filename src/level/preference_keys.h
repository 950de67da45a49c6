#pragma once
// Every key of the preferences store, in one table that every layer of the game uses. Keys per
// level or per position are built by appending the number in decimal: LevelStarsKey(7) is
// "level_stars_7".

#include <string>
#include <string_view>

namespace bg::PreferenceKeys {

// The player record (JSON) and where a damaged one is kept aside.
inline constexpr std::string_view PlayerData = "PlayerData";
inline constexpr std::string_view PlayerDataDamaged = "PlayerData_damaged";

// Accounts and the cloud save.
inline constexpr std::string_view LoginType = "Login_Type";
inline constexpr std::string_view DataSyncState = "Data_Sync_State";
inline constexpr std::string_view LevelWonCount = "Level_Won_Count";
inline constexpr std::string_view AuthenticationKey = "Authentication_Key";  // credential store only
inline constexpr std::string_view PlayFabLastLogin = "PlayFab_Last_Login_Key";
inline constexpr std::string_view FacebookAccessToken = "FB_ACCCESSTOKEN";   // credential store only
inline constexpr std::string_view FacebookId = "FB_ID";
// The profile answer was once kept here in the clear; it is read once to move the name over.
inline constexpr std::string_view FacebookUserData = "FB_User_Data";
inline constexpr std::string_view FacebookUserName = "FB_User_Name";        // credential store only
// The account's data version at the last sync with it, and the record both sides held then
// (the base that tells what this device gained or spent since).
inline constexpr std::string_view CloudDataVersion = "Cloud_Data_Version";
inline constexpr std::string_view CloudSyncedRecord = "Cloud_Synced_Record";

// Economy and timers (stored date-times are text).
inline constexpr std::string_view NumCoins = "num_coins";
inline constexpr std::string_view NumLives = "num_lives";
inline constexpr std::string_view NextLifeTime = "next_life_time";
inline constexpr std::string_view NextSpinTime = "next_spin_time";
inline constexpr std::string_view SpinOneTimeSetup = "SpinOneTimeSetup";
// The prize of a spin under way ("coins 25", "booster ColorBomb 1"), given when the wheel stops.
inline constexpr std::string_view SpinPendingPrize = "spin_pending_prize";
inline constexpr std::string_view CurrentSpinVariation = "CurrentSpinVeriation";
inline constexpr std::string_view CollectedRewardCount = "CollectedRewardCount";
inline constexpr std::string_view LastDailyCoinCollect = "LastDailyCoinCollect";
inline constexpr std::string_view NextDailyReward = "NextDailyReward";
inline constexpr std::string_view RewardCounter = "RewardCounter";  // level chests: also the level number alone
inline constexpr std::string_view RateUsSuccess = "RateUsSuccess";
inline constexpr std::string_view PrivacyPolicy = "PrivacyPolicy";
inline constexpr std::string_view AdFreeBoosters = "AdFreeBoosters";
// Store purchases credited, and which of them the store was told are complete (JSON).
inline constexpr std::string_view PurchaseJournal = "purchase_journal";
inline constexpr std::string_view PurchaseJournalDamaged = "purchase_journal_damaged";  // a damaged one, kept aside

// Analytics: this installation's ids and the number of sessions so far.
inline constexpr std::string_view AnalyticsClientId = "analytics_client_id";
inline constexpr std::string_view AnalyticsUserId = "analytics_user_id";
inline constexpr std::string_view AnalyticsSessionNum = "analytics_session_num";
// The progression collector's clock offset (its time minus ours, whole seconds) and the
// attempts of each level so far ({"Level 3": 2}), kept across runs.
inline constexpr std::string_view AnalyticsServerOffset = "analytics_server_offset";
inline constexpr std::string_view AnalyticsProgressionAttempts = "analytics_progression_attempts";
// The remote configuration's id of this installation.
inline constexpr std::string_view RemoteConfigInstallationId = "remote_config_installation_id";
// The last values fetched (JSON key: text), their ETag and when they were fetched (UTC,
// "yyyy-MM-dd HH:mm:ss"), written together.
inline constexpr std::string_view RemoteConfigValues = "remote_config_values";
inline constexpr std::string_view RemoteConfigETag = "remote_config_etag";
inline constexpr std::string_view RemoteConfigLastFetch = "remote_config_last_fetch";

// Levels.
inline constexpr std::string_view LastSelectedLevel = "last_selected_level";
inline constexpr std::string_view LevelStarsPrefix = "level_stars_";
inline constexpr std::string_view LevelScorePrefix = "level_score_";
inline constexpr std::string_view UnlockedNextLevel = "unlocked_next_level";
inline constexpr std::string_view NextLevel = "next_level";  // written, never read
inline constexpr std::string_view NumAvailableColors = "num_available_colors";
inline constexpr std::string_view AvailableColorsPrefix = "available_colors_";
inline constexpr std::string_view ScrolledHeight = "scrolled_height";
// The boosters chosen on the start popup, one bit per PurchasableBoosterBubbleType: written with
// "last_selected_level" at Play, read and deleted by the game scene as it starts.
inline constexpr std::string_view StartBoosters = "start_boosters";
// The special bubbles whose card the player has seen, one bit per card (ui/bubble_cards.h).
inline constexpr std::string_view BubbleCardsSeen = "bubble_cards_seen";
// The first-time help a player has seen (level 1's tutorial, each booster's introduction), a bit each.
inline constexpr std::string_view HelpSeen = "help_seen";

// The levels made in the editor: the list (names, finished or draft) and each level's file text
// under its name.
inline constexpr std::string_view EditorLevels = "editor_levels";
inline constexpr std::string_view EditorLevelPrefix = "editor_level:";

// Settings.
inline constexpr std::string_view SoundEnabled = "sound_enabled";
inline constexpr std::string_view MusicEnabled = "music_enabled";
// 1: every colour bubble carries its colour's symbol, for players who tell colours apart poorly.
inline constexpr std::string_view ColorBlindEnabled = "color_blind_enabled";
// Developer settings, read by debug builds only.
inline constexpr std::string_view DebugShowFps = "debug_show_fps";

inline std::string LevelStarsKey(int level) { return std::string(LevelStarsPrefix) + std::to_string(level); }
inline std::string LevelScoreKey(int level) { return std::string(LevelScorePrefix) + std::to_string(level); }
inline std::string AvailableColorKey(int position) {
  return std::string(AvailableColorsPrefix) + std::to_string(position);
}
inline std::string EditorLevelKey(std::string_view name) { return std::string(EditorLevelPrefix) + std::string(name); }
inline std::string ChestCollectedKey(int level) { return std::to_string(level); }

}  // namespace bg::PreferenceKeys
