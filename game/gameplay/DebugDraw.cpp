#include "game/gameplay/DebugDraw.h"

#include "engine/core/Time.h"

namespace {

struct FrameLines {
  long frame = -1;
  std::vector<DebugLine> lines;
};

FrameLines& Current() {
  static FrameLines current;
  // A new frame (or a new engine, whose frame count starts over) forgets the old lines.
  if (current.frame != engine::Time::frameCount) {
    current.frame = engine::Time::frameCount;
    current.lines.clear();
  }
  return current;
}

}  // namespace

void DebugDraw::DrawLine(engine::Vector3 start, engine::Vector3 end, engine::Color color) {
  Current().lines.push_back({start, end, color});
}

void DebugDraw::DrawRay(engine::Vector3 start, engine::Vector3 direction, engine::Color color) {
  DrawLine(start, start + direction, color);
}

const std::vector<DebugLine>& DebugDraw::Lines() { return Current().lines; }
