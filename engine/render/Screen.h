#pragma once
// The screen the game draws on: the window's drawable size in pixels, or headless a
// virtual screen (1280 x 720 until a test or the game sets another).
namespace engine {

enum class ScreenOrientation { Landscape, Portrait };

struct Screen {
  static int width();
  static int height();
  static ScreenOrientation orientation();  // Portrait when taller than wide
  // Asks for a new size: the window resizes (when it can), the virtual screen takes it.
  static void SetResolution(int width, int height);
  // Swaps width and height when the screen does not have that orientation yet.
  static void SetOrientation(ScreenOrientation orientation);
};

}  // namespace engine
