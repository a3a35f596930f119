#pragma once
// The level screen's widgets as the level flow drives them: a text and an image with a
// fill amount. They hold what the screen shows; drawing them is the UI layer's work.
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

// A line of text on the level screen (score, countdown, level number, reward).
class LevelText : public engine::Component {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string_view text);

 private:
  std::string text_;
};

// An image with a fill amount from 0 (empty) to 1 (full), such as the revive timer.
class LevelFillImage : public engine::Component {
 public:
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // limited to 0..1

 private:
  float fillAmount_ = 1.0f;
};
