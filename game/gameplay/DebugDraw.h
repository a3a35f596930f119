#pragma once
// Debug lines: what components draw for a development view (aim rays, look directions).
// The lines of the current frame are kept here; the shipped game view does not draw
// them, a development overlay or a test reads them. Each call keeps one line until the
// next frame starts.
#include <vector>

#include "engine/core/Math.h"

struct DebugLine {
  engine::Vector3 start{0, 0, 0};
  engine::Vector3 end{0, 0, 0};
  engine::Color color = engine::Color::White();
};

struct DebugDraw {
  static void DrawLine(engine::Vector3 start, engine::Vector3 end, engine::Color color = engine::Color::White());
  // From start along direction (its length is the line's length).
  static void DrawRay(engine::Vector3 start, engine::Vector3 direction, engine::Color color = engine::Color::White());
  // The lines drawn in the current frame.
  static const std::vector<DebugLine>& Lines();

  static constexpr engine::Color kGreen{0, 1, 0, 1};
  static constexpr engine::Color kRed{1, 0, 0, 1};
};
