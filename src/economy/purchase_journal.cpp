/*
 * Turns the journal's JSON text into two lists and back. Load gives an independent copy, and each
 * change writes out the whole text, so a copy held across another write would put older lists
 * back. AddCredited leaves the storing to the caller's batch, while MarkCompleted stores at once.
 */
#include "economy/purchase_journal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"

namespace bg {

namespace {
constexpr size_t kMaxProductBytes = 256;
}

PurchaseJournal PurchaseJournal::Load() {
  PurchaseJournal journal;
  const std::string text = Preferences::GetString(PreferenceKeys::PurchaseJournal, "");
  if (text.empty()) return journal;
  std::string error;
  auto json = ParseJson(text, &error);
  const nlohmann::json* credited = json ? JsonArrayAtMost(*json, "credited", kMaxCredited) : nullptr;
  const nlohmann::json* completed = json ? JsonArrayAtMost(*json, "completed", kMaxCompleted) : nullptr;
  // One missing or overlong list makes the whole journal damaged, because half a record cannot
  // tell which tokens were seen.
  if (!credited || !completed) {
    Log::Error("the purchase journal \"purchase_journal\" is damaged" + (error.empty() ? "" : ": " + error) +
               "; purchases the store delivers again may be credited again");
    journal.damaged_ = true;
    return journal;
  }
  for (const auto& e : *credited) {
    auto token = JsonStringAtMost(e, "token", kMaxTokenBytes);
    auto product = JsonStringAtMost(e, "product", kMaxProductBytes);
    // An entry without both texts, or with an empty token, is dropped alone and does not mark the
    // journal damaged.
    if (token && product && !token->empty()) journal.credited_.push_back({*token, *product});
  }
  for (const auto& t : *completed) {
    if (t.is_string() && t.get_ref<const std::string&>().size() == 16) {
      journal.completed_.push_back(t.get<std::string>());
    }
  }
  return journal;
}

bool PurchaseJournal::IsCredited(std::string_view token) const {
  return std::any_of(credited_.begin(), credited_.end(), [&](const Entry& e) { return e.token == token; });
}

std::string PurchaseJournal::Digest(std::string_view token) {
  // FNV-1a, 64 bits.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : token) {
    // Stored digests are compared with newly computed ones, so changing this calculation would
    // make tokens already completed unrecognisable.
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen digits and the terminating null. The format pads with leading zeros, which keeps the
  // length at the 16 that Load requires.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

bool PurchaseJournal::IsCompleted(std::string_view token) const {
  return std::find(completed_.begin(), completed_.end(), Digest(token)) != completed_.end();
}

std::string PurchaseJournal::ToText() const {
  nlohmann::json credited = nlohmann::json::array();
  for (const Entry& e : credited_) credited.push_back({{"token", e.token}, {"product", e.productId}});
  nlohmann::json json = {{"credited", std::move(credited)}, {"completed", completed_}};
  return ToJsonText(json);
}

void PurchaseJournal::AddCredited(const Entry& entry, PreferenceBatch& batch) {
  credited_.push_back(entry);
  batch.SetString(PreferenceKeys::PurchaseJournal, ToText());
}

bool PurchaseJournal::MarkCompleted(const std::vector<StorePurchase>& purchases) {
  for (const StorePurchase& p : purchases) {
    auto it = std::find_if(credited_.begin(), credited_.end(), [&](const Entry& e) { return e.token == p.token; });
    if (it != credited_.end()) credited_.erase(it);
    if (!IsCompleted(p.token)) {
      completed_.push_back(Digest(p.token));
      // New digests go to the back, so the front is the oldest: adding a 33rd drops the first.
      if (completed_.size() > kMaxCompleted) completed_.erase(completed_.begin());
    }
  }
  return Preferences::SetString(PreferenceKeys::PurchaseJournal, ToText());
}

}  // namespace bg
