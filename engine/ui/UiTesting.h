#pragma once
// Driving the UI by object name, for tests, the autoplay bot and input scripts. Clicks and
// drags go in through the input injector, so the next frame handles them exactly like a
// player's: hit testing, modal panels and interactability all apply.
#include <optional>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine::ui {

// The screen pixel at the centre of the named active UI object (laid out now), if any.
std::optional<Vector2> ScreenCenter(std::string_view name);
// Presses and releases the mouse at the centre of the named active object, in the next
// frame. False (and a logged warning) when there is no such object.
bool ClickButton(std::string_view name);
// A one-frame drag with finger 0 on the named area: press at `from`, `steps` moves to
// `to`, release there (screen pixels). False when the area is missing or `from` is not in it.
bool Drag(std::string_view name, Vector2 from, Vector2 to, int steps = 8);
// The same gesture over frames: the press in the next frame, one move in each of the
// following `frames` frames, the release in the frame after; runs those frames itself.
bool DragOverFrames(Engine& engine, std::string_view name, Vector2 from, Vector2 to, int frames);

}  // namespace engine::ui
