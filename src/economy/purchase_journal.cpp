/*
 * Keeps a stored record of purchases in two lists: those credited, as token and product, and those
 * completed, as short digests of the token. AddCredited puts an entry in the first list and the
 * new text in the caller's batch; MarkCompleted moves it to the second and stores at once. Load
 * reads the text back as JSON, while Rebuild salvages strings from damaged text without parsing
 * it.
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
  // Either list being unusable discards both, and damaged_ tells this apart from the empty journal
  // returned when nothing is stored.
  if (!credited || !completed) {
    Log::Error("the purchase journal \"purchase_journal\" is damaged" + (error.empty() ? "" : ": " + error) +
               "; purchases the store delivers again may be credited again");
    journal.damaged_ = true;
    return journal;
  }
  for (const auto& e : *credited) {
    auto token = JsonStringAtMost(e, "token", kMaxTokenBytes);
    auto product = JsonStringAtMost(e, "product", kMaxProductBytes);
    // A bad entry is dropped on its own; it doesn't mark the journal as damaged.
    if (token && product && !token->empty()) journal.credited_.push_back({*token, *product});
  }
  for (const auto& t : *completed) {
    if (t.is_string() && t.get_ref<const std::string&>().size() == 16) {
      journal.completed_.push_back(t.get<std::string>());
    }
  }
  return journal;
}

namespace {

// The JSON string literals of a text, as written (escapes left in), each at most kMaxTokenBytes;
// `keys` tells whether each was followed by a colon.
struct Literal {
  std::string text;
  bool key = false;
};
std::vector<Literal> Literals(std::string_view text, size_t maxCount) {
  std::vector<Literal> out;
  size_t at = 0;
  while (out.size() < maxCount) {
    const size_t open = text.find('"', at);
    if (open == std::string_view::npos) break;
    // A backslash skips two characters, so in a\"b the escaped quote doesn't end the string.
    size_t close = open + 1;
    while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
    if (close >= text.size()) break;  // cut short: the last string is not whole
    Literal l{std::string(text.substr(open + 1, close - open - 1))};
    size_t after = close + 1;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\n' || text[after] == '\t')) ++after;
    l.key = after < text.size() && text[after] == ':';
    if (l.text.size() <= PurchaseJournal::kMaxTokenBytes) out.push_back(std::move(l));
    at = close + 1;
  }
  return out;
}

bool IsDigest(std::string_view s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

PurchaseJournal PurchaseJournal::Rebuild(std::string_view damagedText) {
  PurchaseJournal journal;
  // A journal holds at most 64 pairs and 32 digests: a few more strings than that are looked at.
  const std::vector<Literal> strings = Literals(damagedText, 4 * (kMaxCredited + kMaxCompleted));
  std::vector<std::string> seen;  // digests of what counts as completed
  for (size_t i = 0; i < strings.size(); ++i) {
    const Literal& s = strings[i];
    if (s.key) continue;
    const bool pairToken = i >= 1 && strings[i - 1].key && strings[i - 1].text == "token";
    // A pair counts only as key token, its value, key product, its value. From
    // "token":"t1","product":"p1" come four strings; at i = 1 the pair is taken, and the skip of 2
    // plus the loop's own step lands past p1.
    if (pairToken && i + 2 < strings.size() && strings[i + 1].key && strings[i + 1].text == "product" &&
        !strings[i + 2].key && !s.text.empty() && journal.credited_.size() < kMaxCredited) {
      journal.credited_.push_back({s.text, strings[i + 2].text});
      i += 2;
      continue;
    }
    // Other values land here, including a token cut off from its product, and IsCompleted can then
    // find it. Existing digests are kept as they are, because hashing them again would no longer
    // match their tokens.
    seen.push_back(IsDigest(s.text) ? s.text : Digest(s.text));
  }
  // The latest digests are kept when there are more than the list holds.
  if (seen.size() > kMaxCompleted) seen.erase(seen.begin(), seen.end() - kMaxCompleted);
  journal.completed_ = std::move(seen);
  return journal;
}

bool PurchaseJournal::Store() const { return Preferences::SetString(PreferenceKeys::PurchaseJournal, ToText()); }

bool PurchaseJournal::IsCredited(std::string_view token) const {
  return std::any_of(credited_.begin(), credited_.end(), [&](const Entry& e) { return e.token == token; });
}

std::string PurchaseJournal::Digest(std::string_view token) {
  // FNV-1a, 64 bits.
  uint64_t h = 14695981039346656037ull;
  // Where char is signed, bytes above 127 would be sign-extended and change the hash; unsigned
  // char prevents that.
  for (unsigned char c : token) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  // Padding to 16 digits matters: Load and IsDigest accept no other length. The seventeenth byte
  // holds the terminator.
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
  // The entry is in memory from here on, even if the caller's batch is never committed.
  credited_.push_back(entry);
  batch.SetString(PreferenceKeys::PurchaseJournal, ToText());
}

bool PurchaseJournal::MarkCompleted(const std::vector<StorePurchase>& purchases) {
  for (const StorePurchase& p : purchases) {
    auto it = std::find_if(credited_.begin(), credited_.end(), [&](const Entry& e) { return e.token == p.token; });
    if (it != credited_.end()) credited_.erase(it);
    // A token handed in twice is listed once, so repeats don't push older digests out; past the
    // limit the oldest goes first.
    if (!IsCompleted(p.token)) {
      completed_.push_back(Digest(p.token));
      if (completed_.size() > kMaxCompleted) completed_.erase(completed_.begin());
    }
  }
  // One write covers all the purchases; on false, the lists in memory have already changed.
  return Store();
}

}  // namespace bg
