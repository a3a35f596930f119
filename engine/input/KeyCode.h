#pragma once
// Keys and mouse buttons by code, with one table of their names (the names scripts and
// logs use, e.g. "space", "left ctrl", "mouse 0").
#include <optional>
#include <string_view>

namespace engine {

// Dense values: the input system keeps one slot per code.
enum class KeyCode : int {
  None,
  Backspace, Tab, Return, Escape, Space, Delete,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Home, End, PageUp, PageDown, Insert, KeypadEnter,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Mouse0, Mouse1, Mouse2,  // left, right, middle
  Count
};

inline constexpr int kKeyCodeCount = int(KeyCode::Count);

// "space", "a", "left ctrl", "mouse 0"...; empty for KeyCode::None.
std::string_view KeyCodeName(KeyCode code);
// The code of a name as KeyCodeName writes it (case-insensitive), if any.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace engine
