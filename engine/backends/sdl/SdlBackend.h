#pragma once
// The desktop window backend: SDL2 window + OpenGL 3.3 core context (through libepoxy),
// the GL drawing device, SDL input turned into engine input, frame pacing, screenshots.
//
// Supports:
//   - one window, landscape 1280 x 720 by default, resizable, portrait on request
//     (WindowDef::portrait, Screen::SetOrientation / Screen::SetResolution resize it);
//   - SDL video drivers with GL 3.3 core: x11 (a desktop or Xvfb) and offscreen
//     (EGL + Mesa, no X server at all); shaders are GLSL 3.30 / ES 3.00 alike;
//   - mouse (three buttons, wheel), touch fingers, keyboard (the KeyCode table), window
//     close and SDL_QUIT -> Application::Quit();
//   - cursor visibility and confinement to the window;
//   - multisampling as asked, else none on a software rasteriser and 4x on hardware;
//   - pacing to Application::targetFrameRate (-1: vsync where the driver has it, at
//     most 60 frames a second);
//   - a PNG screenshot of the last frame (SaveScreenshot) when the window keeps its frames
//     (WindowDef::keepFrames: each frame is read from the back buffer before the swap);
//   - the SDL audio output as the audio system's device while the window is open
//     (WindowDef::audio), the null device when no output can be opened (one warning).
// Does not support (each logs one warning when used or met): gamepads and joysticks,
// the locked cursor mode (confined instead), text input, several windows, a screen size
// change while fullscreen.
//
// Headless runs never create this backend: no SDL, no GL, the renderer draws nothing.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class GlDevice;
class AudioDevice;

struct WindowDef {
  std::string title = "Boat Shooter";
  int width = 1280;  // landscape size; portrait swaps the two
  int height = 720;
  bool portrait = false;
  bool resizable = true;
  int samples = -1;  // multisampling; -1: as the driver suits (DefaultMultisampling)
  bool audio = true;  // open the SDL audio output with the window
  // Keep a copy of each presented frame for ReadFrame and SaveScreenshot: a read of the
  // whole frame before each swap, so only for screenshots and tests.
  bool keepFrames = false;
};

class SdlBackend final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Window;
  explicit SdlBackend(const WindowDef& def);
  ~SdlBackend() override;

  bool IsOpen() const { return open_; }
  const std::string& error() const { return error_; }
  SDL_Window* window() const { return window_; }

  void EndFrame() override;  // presents the frame, then waits for the next one's time

  // The last presented frame, RGBA rows bottom to top; false before the first frame and
  // (logged) when the window keeps no frames.
  bool ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);
  // Writes the last presented frame as a PNG; false (logged) on failure or without keepFrames.
  bool SaveScreenshot(const std::filesystem::path& file);
  long framesPresented() const { return framesPresented_; }
  // Multisampling the frames are drawn with (0: none).
  int samples() const;
  // The last frame was drawn straight into the window's back buffer (no copy to it).
  bool drawsIntoWindow() const;
  // Real seconds spent so far waiting for frames' turns at the target frame rate.
  double pacingWaitSeconds() const { return pacingWait_; }

 private:
  class Device;
  // [SECTION] One frame's events, a step per kind
  void PumpEvents();
  void HandleEvent(const SDL_Event& e);
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void HandleMouse(const SDL_Event& e);
  void HandleFinger(const SDL_TouchFingerEvent& e);
  void HandleKey(const SDL_KeyboardEvent& e);
  void SyncScreenSize();
  void ApplyCursor();
  Vector2 ToPixels(int x, int y) const;
  int FingerIndex(std::int64_t fingerId, bool create);
  void WarnOnce(int key, const char* text);

  std::unique_ptr<Device> device_;
  AudioDevice* audio_ = nullptr;  // the device given to the audio system (owned by it)
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool open_ = false;
  bool videoStarted_ = false;
  std::string error_;
  int drawableW_ = 0, drawableH_ = 0;
  std::vector<std::int64_t> fingers_;  // SDL finger ids; the index is the engine's fingerId
  bool cursorVisible_ = true;
  CursorLockMode cursorLock_ = CursorLockMode::None;
  double nextFrame_ = 0;
  double pacingWait_ = 0;
  long framesPresented_ = 0;
  bool keepFrames_ = false;
  std::vector<std::uint8_t> lastFrame_;  // the kept frame, rows bottom to top
  int lastFrameW_ = 0, lastFrameH_ = 0;
  bool lastFrameRead_ = false;
  std::uint32_t warned_ = 0;
};

// Opens the window on the engine and makes it the engine's display, input source and
// device; null (with the reason logged) when no window can be opened.
SdlBackend* OpenWindow(Engine& engine, const WindowDef& def = {});

}  // namespace engine
