#pragma once
// The floating number at a popped bubble: shown for a second, faded out in 0.2 s, then back
// to its pool. It does not move.

#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace bg {

class ScoreText final : public Component {
 public:
  float textDuration = 1.f;
  float fadeDuration = 0.2f;
  ObjRef scoreText;        // the number (a Text, when there is one)
  ObjRef scoreTextBorder;  // its outline copy

  void Initialize(int score);
  const std::string& Shown() const { return shown_; }
  float Alpha() const { return alpha_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void SetAlpha(float a);
  float accTime_ = 0;
  float alpha_ = 1;
  bool fading_ = false;
  std::string shown_;
};

}  // namespace bg
