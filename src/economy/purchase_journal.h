#pragma once
// The record that makes every store purchase count exactly once. A purchase's token goes into
// the journal in the same write that credits its coins ("credited"); once the store has been
// told the purchase is complete, the token moves to the short list of completed tokens. So:
//   - killed after the store confirmed but before the credit: no entry; the store delivers the
//     purchase again at the next start and it is credited then;
//   - killed after the credit but before the store was told: the entry is "credited"; at the
//     next start the store is told again, and the store's second delivery credits nothing;
//   - a token already in the journal (a store answering twice) is never credited again.
// Kept in the preferences store under "purchase_journal" as JSON. Both lists are bounded: the
// completed list keeps the latest kMaxCompleted tokens, each as a 64-bit digest of the token
// (16 hex digits; a store token is far longer), so the journal stays small and quick to write.

#include <string>
#include <string_view>
#include <vector>

#include "platform/services/store_provider.h"
#include "platform/storage/preferences.h"

namespace bg {

class PurchaseJournal {
 public:
  struct Entry {
    std::string token;
    std::string productId;
  };
  static constexpr size_t kMaxCredited = 64;
  static constexpr size_t kMaxCompleted = 32;
  static constexpr size_t kMaxTokenBytes = 1024;

  // The journal as stored; a damaged one reads as empty and says so in the log (`damaged`).
  static PurchaseJournal Load();
  // What a damaged journal's text still shows: every whole {"token": .., "product": ..} pair is
  // credited again, and every other string in it (a completed digest, a token cut from its
  // product) counts as completed, so nothing it mentions is ever credited twice.
  static PurchaseJournal Rebuild(std::string_view damagedText);

  bool IsCredited(std::string_view token) const;
  bool IsCompleted(std::string_view token) const;
  const std::vector<Entry>& credited() const { return credited_; }
  const std::vector<std::string>& completed() const { return completed_; }
  bool damaged() const { return damaged_; }
  // No room for another credited purchase (the store has not been told of 64 of them).
  bool Full() const { return credited_.size() >= kMaxCredited; }

  // Adds the purchase as credited and puts the journal's new text into `batch`.
  void AddCredited(const Entry& entry, PreferenceBatch& batch);
  // Moves the tokens from credited to completed and stores the journal (one write).
  bool MarkCompleted(const std::vector<StorePurchase>& purchases);
  // Stores the journal as it is (one write).
  bool Store() const;

  std::string ToText() const;
  // The digest a completed token is kept as.
  static std::string Digest(std::string_view token);

 private:
  std::vector<Entry> credited_;
  std::vector<std::string> completed_;
  bool damaged_ = false;
};

}  // namespace bg
