#include "ui/alert_popup.h"

namespace bg {

void AlertPopup::SetText(const std::string& text) {
  text_ = text;
  if (Text* t = textLabel.get()) t->text = text;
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
