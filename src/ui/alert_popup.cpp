/*
 * Fills the labels of the alert and the question popup, keeping a copy of each text so it can be
 * read back even without a label.
 */
#include "ui/alert_popup.h"

namespace bg {

// Matching is case-sensitive and works anywhere in the text: "You Earned 25" gives "Great!", while
// "you earned 25" falls through to "Oops!".
const char* AlertPopup::TitleFor(const std::string& text) {
  for (const char* good : {"You Earned", "You Get", "Congratulations", "You purchased"}) {
    if (text.find(good) != std::string::npos) return "Great!";
  }
  if (text.find("was reset") != std::string::npos) return "Done!";
  return "Oops!";
}

void AlertPopup::SetText(const std::string& text) {
  text_ = text;
  if (Text* t = textLabel.get()) t->text = text;
  if (Text* t = titleLabel.get()) t->text = TitleFor(text);
}

void ConfirmationPopup::SetInfo(const std::string& primary, const std::string& secondary,
                                std::function<void()> onAccept) {
  primary_ = primary;
  secondary_ = secondary;
  if (Text* t = primaryText.get()) t->text = primary;
  if (Text* t = secondaryText.get()) t->text = secondary;
  onAcceptAction = std::move(onAccept);
}

void ConfirmationPopup::OnAcceptButtonPressed() {
  if (!TakeAction()) return;
  if (onAcceptAction) onAcceptAction();
}

}  // namespace bg
