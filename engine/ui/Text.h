#pragma once
// UI text in DejaVu Sans (regular or bold), drawn from a signed-distance glyph atlas so
// it stays sharp at any size and can carry an outline and a drop shadow. Lines wrap at
// spaces within the rectangle (or not), and align by one of nine anchors. UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels let pointers through to their button

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  FontStyle fontStyle = FontStyle::Normal;
  float fontSize = 40;  // canvas units (the height of a line before line spacing)
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  float lineSpacing = 1.0f;
  // Shrinks the size (not below minSize) until the text fits the rectangle.
  bool bestFit = false;
  float minSize = 10;

  float outlineWidth = 0;  // canvas units; at most about a fifth of the size
  Color outlineColor{0, 0, 0, 1};
  bool shadow = false;
  Color shadowColor{0, 0, 0, 0.45f};
  Vector2 shadowOffset{3, -4};

  // The laid-out size of the text at fontSize, without wrapping (canvas units).
  Vector2 PreferredSize() const;
  void Fill(UiDrawContext& ctx) const override;

 private:
  struct Quad {
    float x0, y0, x1, y1;  // local, canvas units
    float u0, v0, u1, v1;
  };
  void Shape(Vector2 size) const;
  std::string text_;
  // Cached shaping, redone when the text, the style or the rectangle changes.
  mutable std::vector<Quad> quads_;
  mutable std::uint64_t shapedKey_ = 0;
  mutable float shapedSize_ = 0;  // the size bestFit settled on
  std::uint64_t version_ = 1;
};

}  // namespace engine
