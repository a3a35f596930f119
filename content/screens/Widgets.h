#pragma once
// Small building helpers shared by the menu scene, the player selection and the coin
// store: a picture part that lets clicks through, a widget placed by the screen's shape,
// a button look at another label size (and corner radius).
#include <string>
#include <utility>

#include "engine/ui/UiBuild.h"

namespace content::screens {

// A plain image that clicks pass through (artwork, not a control).
inline engine::Image* Shape(engine::Transform* parent, std::string name, const engine::ui::RectDef& rect,
                            engine::Color color, float cornerRadius = 0) {
  engine::Image* image = engine::ui::CreateImage(parent, std::move(name), rect, color, cornerRadius);
  image->raycastTarget = false;
  return image;
}

// Places `widget` at `landscape` now, then by the screen's shape whenever it is shown.
inline void Orient(engine::GameObject* widget, const engine::ui::RectDef& landscape,
                   const engine::ui::RectDef& portrait) {
  engine::ui::Place(widget, landscape);
  engine::ui::LayOutByOrientation(widget, landscape, portrait);
}

// `look` with another label size.
inline engine::ui::ButtonLook Sized(engine::ui::ButtonLook look, float labelSize) {
  look.labelSize = labelSize;
  return look;
}

// `look` with another label size and corner radius.
inline engine::ui::ButtonLook Sized(engine::ui::ButtonLook look, float labelSize, float cornerRadius) {
  look.labelSize = labelSize;
  look.cornerRadius = cornerRadius;
  return look;
}

}  // namespace content::screens
