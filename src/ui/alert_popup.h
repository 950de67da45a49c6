#pragma once
// The two small popups other screens reuse: an alert with one message, and a yes/no question
// whose accept action decides itself whether to close.

#include <functional>
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

// Told once when saved progress was damaged and the game recovered what it could.
inline constexpr const char* kProgressDamagedText = "Your saved progress could not be read. A copy was kept.";
// Told once a session when progress cannot be written (a read-only or busy save file).
inline constexpr const char* kProgressNotSavedText =
    "Your progress cannot be saved on this device right now.\nYou can play, but new progress will not be kept.";

class AlertPopup : public Popup {
 public:
  Ref<Text> textLabel;
  Ref<Text> titleLabel;  // "Great!" over good news (a reward), "Oops!" over anything else

  static const char* TitleFor(const std::string& text);

  void SetText(const std::string& text);
  const std::string& text() const { return text_; }
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }

 private:
  std::string text_;
};

class ConfirmationPopup : public Popup {
 public:
  Ref<Text> primaryText;
  Ref<Text> secondaryText;

  void SetInfo(const std::string& primary, const std::string& secondary,
               std::function<void()> onAccept);
  // Runs the accept action and nothing else.
  void OnAcceptButtonPressed();
  void OnCloseButtonPressed() { Close(); }

  const std::string& primary() const { return primary_; }
  const std::string& secondary() const { return secondary_; }

 private:
  std::function<void()> onAcceptAction;
  std::string primary_, secondary_;
};

}  // namespace bg
