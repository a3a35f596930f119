#include "engine/backends/sdl/SdlBackend.h"

#include <dlfcn.h>
#include <link.h>
#include <stb_image_write.h>

#include <array>
#include <cstring>
#include <chrono>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/sdl/SdlAudioDevice.h"
#include "engine/audio/sdl/SdlLibrary.h"
#include "engine/backends/sdl/GlDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

enum Warning : std::uint32_t { kWarnGamepad = 1, kWarnLocked = 2, kWarnFullscreenResize = 4, kWarnMultiWindow = 8 };

// [SECTION] Key table: SDL key codes to engine key codes

struct KeyPair {
  SDL_Keycode sdl;
  KeyCode key;
};
constexpr std::array<KeyPair, 34> kKeys{{
    {SDLK_BACKSPACE, KeyCode::Backspace}, {SDLK_TAB, KeyCode::Tab}, {SDLK_RETURN, KeyCode::Return},
    {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_SPACE, KeyCode::Space}, {SDLK_DELETE, KeyCode::Delete},
    {SDLK_F1, KeyCode::F1}, {SDLK_F2, KeyCode::F2}, {SDLK_F3, KeyCode::F3}, {SDLK_F4, KeyCode::F4},
    {SDLK_F5, KeyCode::F5}, {SDLK_F6, KeyCode::F6}, {SDLK_F7, KeyCode::F7}, {SDLK_F8, KeyCode::F8},
    {SDLK_F9, KeyCode::F9}, {SDLK_F10, KeyCode::F10}, {SDLK_F11, KeyCode::F11}, {SDLK_F12, KeyCode::F12},
    {SDLK_UP, KeyCode::UpArrow}, {SDLK_DOWN, KeyCode::DownArrow}, {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_RIGHT, KeyCode::RightArrow}, {SDLK_HOME, KeyCode::Home}, {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp}, {SDLK_PAGEDOWN, KeyCode::PageDown}, {SDLK_INSERT, KeyCode::Insert},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter}, {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LCTRL, KeyCode::LeftControl}, {SDLK_RCTRL, KeyCode::RightControl}, {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_RALT, KeyCode::RightAlt},
}};

KeyCode MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (k - SDLK_0));
  for (const KeyPair& p : kKeys)
    if (p.sdl == k) return p.key;
  return KeyCode::None;
}

int MouseButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

int g_windows = 0;

// Keeps the loaded GL drivers (Mesa's */dri/*_dri.so) and the GL/EGL loaders SDL opened
// mapped until the process ends. The llvmpipe driver leaves allocations of its shader
// compiler behind when it is unloaded at context teardown, and Mesa's EGL keeps its
// display state when SDL unloads it (after an offscreen window, or a switch between the
// x11 and offscreen drivers); leak checkers then report them against an unmapped module.
void PinGlDrivers() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "/dri/") || std::strstr(name, "/libEGL") || std::strstr(name, "/libGL")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

double SteadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// [SECTION] The device: the GL renderer, with screen-size requests answered by the window

class SdlBackend::Device final : public RenderDevice {
 public:
  Device(SdlBackend* owner, GlDevice::Def def) : owner_(owner), gl(def) {}
  void BeginFrame(int w, int h) override { gl.BeginFrame(w, h); }
  void DrawView(const RenderView& v) override { gl.DrawView(v); }
  void Draw2D(const DrawList2D& l, int w, int h) override { gl.Draw2D(l, w, h); }
  RenderCounters frameCounters() const override { return gl.frameCounters(); }
  bool RequestScreenSize(int w, int h) override {
    if (Sdl().SDL_GetWindowFlags(owner_->window_) & SDL_WINDOW_FULLSCREEN) {
      owner_->WarnOnce(kWarnFullscreenResize, "The window cannot change its size while fullscreen");
      return false;
    }
    Sdl().SDL_SetWindowSize(owner_->window_, w, h);
    owner_->SyncScreenSize();
    return true;
  }

 private:
  SdlBackend* owner_;

 public:
  GlDevice gl;
};

// [SECTION] Opening and closing

SdlBackend::SdlBackend(const WindowDef& def) {
  std::string whyNot;
  if (!LoadSdl(&whyNot)) {
    error_ = "SDL cannot be used: " + whyNot;
    Log::Error(error_);
    return;
  }
  if (g_windows > 0) WarnOnce(kWarnMultiWindow, "Only one window is supported; this one may not draw");
  // A finger is a finger and the mouse is the mouse: no synthesized events either way
  // (mouse events SDL makes from touches are skipped below).
  Sdl().SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL video cannot start: ") + Sdl().SDL_GetError();
    Log::Error(error_);
    return;
  }
  videoStarted_ = true;
  ++g_windows;
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Frames without multisampling are drawn straight into the window and need its depth
  // buffer; multisampled ones are drawn off screen with their own.
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, def.samples > 1 ? 0 : 24);
  int w = def.portrait ? def.height : def.width, h = def.portrait ? def.width : def.height;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (def.resizable ? SDL_WINDOW_RESIZABLE : 0);
  window_ = Sdl().SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    error_ = std::string("The window cannot open: ") + Sdl().SDL_GetError();
    Log::Error(error_);
    return;
  }
  bool gles = false;
  context_ = Sdl().SDL_GL_CreateContext(window_);
  if (!context_) {
    // A phone-class driver may offer OpenGL ES 3.0 only; the shaders compile for it too.
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    context_ = Sdl().SDL_GL_CreateContext(window_);
    gles = context_ != nullptr;
  }
  if (!context_) {
    error_ = std::string("No OpenGL 3.3 or ES 3.0 context: ") + Sdl().SDL_GetError();
    Log::Error(error_);
    return;
  }
  Sdl().SDL_GL_MakeCurrent(window_, context_);
  PinGlDrivers();
  // Looked up again for every window: the video driver (and with it the GL library) may
  // be another one than the last window's.
  if (std::string missing; !LoadGlFunctions(Sdl().SDL_GL_GetProcAddress, missing)) {
    error_ = "The OpenGL context has no " + missing;
    Log::Error(error_);
    return;
  }
  Sdl().SDL_GL_SetSwapInterval(Application::targetFrameRate > 0 ? 0 : 1);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  int samples = def.samples >= 0 ? def.samples : DefaultMultisampling(renderer ? renderer : "");
  int depthBits = 0;
  if (Sdl().SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) != 0) depthBits = 0;
  device_ = std::make_unique<Device>(this, GlDevice::Def{.samples = samples, .gles = gles, .windowDepth = depthBits >= 16});
  if (!device_->gl.IsReady()) {
    error_ = "The OpenGL renderer cannot start: " + device_->gl.error();
    Log::Error(error_);
    return;
  }
  SyncScreenSize();
  // The glyphs most texts use go into the atlases now, so that a text appearing in play
  // does not rasterise them and copy rows of the atlas in its frame.
  for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) Font::Get(style).Warm(Font::kCommonGlyphs);
  RenderSystem::Get().SetDevice(device_.get());
  InputSystem::Get().SetEventSource([this] { PumpEvents(); });
  if (def.audio) {
    // The window build is heard: SDL's output, or (after one warning) the null device
    // when there is no sound card, so the game still runs.
    std::unique_ptr<AudioDevice> audio = CreateSdlAudioDevice();
    audio_ = audio.get();
    AudioSystem::Get().UseDevice(std::move(audio));
  }
  keepFrames_ = def.keepFrames;
  open_ = true;
  Log::Info(std::string("Window open: ") + Sdl().SDL_GetCurrentVideoDriver() + ", " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " + std::to_string(drawableW_) + "x" +
            std::to_string(drawableH_) + ", " +
            (samples > 1 ? std::to_string(samples) + "x multisampling" : std::string("no multisampling")));
}

SdlBackend::~SdlBackend() {
  if (open_ && Engine::HasCurrent()) {
    if (RenderSystem* rs = RenderSystem::Find(); rs && rs->device() == device_.get()) rs->SetDevice(nullptr);
    if (InputSystem* in = InputSystem::Find()) in->SetEventSource(nullptr);
    // The sound goes with the window; sources keep playing on the null device.
    AudioSystem* as = Engine::Current().GetSystem<AudioSystem>();
    if (as && audio_ && &as->Device() == audio_ && !as->nullDevice()) as->UseDevice(nullptr);
  }
  if (context_) Sdl().SDL_GL_MakeCurrent(window_, context_);
  device_.reset();
  if (context_) Sdl().SDL_GL_DeleteContext(context_);
  if (window_) Sdl().SDL_DestroyWindow(window_);
  if (videoStarted_) {
    --g_windows;
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

SdlBackend* OpenWindow(Engine& engine, const WindowDef& def) {
  auto backend = std::make_unique<SdlBackend>(def);
  if (!backend->IsOpen()) return nullptr;
  return engine.AddSystem(std::move(backend));
}

// [SECTION] Events

void SdlBackend::WarnOnce(int key, const char* text) {
  if (warned_ & std::uint32_t(key)) return;
  warned_ |= std::uint32_t(key);
  Log::Warning(text);
}

void SdlBackend::SyncScreenSize() {
  int w = 0, h = 0;
  Sdl().SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) Sdl().SDL_GetWindowSize(window_, &w, &h);
  drawableW_ = std::max(1, w);
  drawableH_ = std::max(1, h);
  if (device_) device_->gl.SetWindowSize(drawableW_, drawableH_);
  RenderSystem& rs = RenderSystem::Get();
  if (rs.screenWidth() != drawableW_ || rs.screenHeight() != drawableH_) rs.SetScreenSize(drawableW_, drawableH_);
}

Vector2 SdlBackend::ToPixels(int x, int y) const {
  int ww = 1, wh = 1;
  Sdl().SDL_GetWindowSize(window_, &ww, &wh);
  float sx = float(drawableW_) / std::max(1, ww), sy = float(drawableH_) / std::max(1, wh);
  return {x * sx, drawableH_ - y * sy};  // origin bottom left
}

int SdlBackend::FingerIndex(std::int64_t id, bool create) {
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == id) return int(i);
  if (!create) return -1;
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == -1) {
      fingers_[i] = id;
      return int(i);
    }
  fingers_.push_back(id);
  return int(fingers_.size()) - 1;
}

void SdlBackend::ApplyCursor() {
  bool visible = Cursor::visible();
  CursorLockMode lock = Cursor::lockState();
  if (visible != cursorVisible_) {
    Sdl().SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursorVisible_ = visible;
  }
  if (lock != cursorLock_) {
    if (lock == CursorLockMode::Locked) WarnOnce(kWarnLocked, "The locked cursor mode is not supported; the cursor is confined instead");
    Sdl().SDL_SetWindowGrab(window_, lock == CursorLockMode::None ? SDL_FALSE : SDL_TRUE);
    cursorLock_ = lock;
  }
}

// One frame's input: the cursor and the screen size catch up with the game, then every
// queued SDL event is handed to the step for its kind.
void SdlBackend::PumpEvents() {
  ApplyCursor();
  SyncScreenSize();
  SDL_Event e;
  while (Sdl().SDL_PollEvent(&e)) HandleEvent(e);
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      HandleMouse(e);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleFinger(e.tfinger);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(e.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED:
      WarnOnce(kWarnGamepad, "Gamepads and joysticks are not supported; use the mouse, touch or the keyboard");
      break;
    default:
      break;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_CLOSE) Application::Quit();
  if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncScreenSize();
}

// Mouse events SDL makes from touches are skipped: fingers arrive as fingers.
void SdlBackend::HandleMouse(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) InputInjector::MouseMove(ToPixels(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = MouseButtonIndex(e.button.button);
      if (b < 0) break;
      InputInjector::MouseMove(ToPixels(e.button.x, e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        InputInjector::MouseDown(b);
      else
        InputInjector::MouseUp(b);
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        InputInjector::Scroll({dir * e.wheel.preciseX, dir * e.wheel.preciseY});
      }
      break;
    default:
      break;
  }
}

// SDL's finger ids become the engine's finger indices, reused once a finger lifts.
void SdlBackend::HandleFinger(const SDL_TouchFingerEvent& e) {
  Vector2 p{e.x * drawableW_, (1.0f - e.y) * drawableH_};
  int f = FingerIndex(e.fingerId, e.type == SDL_FINGERDOWN);
  if (f < 0) return;
  if (e.type == SDL_FINGERDOWN) {
    InputInjector::TouchDown(f, p);
  } else if (e.type == SDL_FINGERMOTION) {
    InputInjector::TouchMove(f, p);
  } else {
    InputInjector::TouchMove(f, p);
    InputInjector::TouchUp(f);
    fingers_[f] = -1;
  }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& e) {
  if (e.repeat) return;
  KeyCode k = MapKey(e.keysym.sym);
  if (k == KeyCode::None) return;
  if (e.type == SDL_KEYDOWN)
    InputInjector::KeyDown(k);
  else
    InputInjector::KeyUp(k);
}

// [SECTION] Presenting and pacing

void SdlBackend::EndFrame() {
  if (!open_) return;
  device_->gl.Present(drawableW_, drawableH_);
  // After the swap the back buffer's contents are undefined: a kept frame is read before.
  if (keepFrames_) lastFrameRead_ = device_->gl.ReadWindow(lastFrame_, lastFrameW_, lastFrameH_);
  Sdl().SDL_GL_SwapWindow(window_);
  ++framesPresented_;
  int fps = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
  double period = 1.0 / fps, now = SteadyNow();
  if (nextFrame_ == 0 || now > nextFrame_ + period) nextFrame_ = now;  // no debt after a hitch
  nextFrame_ += period;
  if (nextFrame_ > now) {
    std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame_ - now));
    pacingWait_ += SteadyNow() - now;
  }
}

int SdlBackend::samples() const { return device_ ? device_->gl.samples() : 0; }
bool SdlBackend::drawsIntoWindow() const { return device_ && device_->gl.drawsIntoWindow(); }

bool SdlBackend::ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!keepFrames_) {
    Log::Error("The window keeps no frames to read: open it with WindowDef::keepFrames");
    return false;
  }
  if (!open_ || framesPresented_ == 0 || !lastFrameRead_) return false;
  rgba = lastFrame_;
  width = lastFrameW_;
  height = lastFrameH_;
  return true;
}

bool SdlBackend::SaveScreenshot(const std::filesystem::path& file) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadFrame(rgba, w, h)) {
    if (keepFrames_) Log::Error("Screenshot: no frame has been drawn yet");
    return false;
  }
  stbi_flip_vertically_on_write(1);  // GL rows run bottom to top
  int ok = stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4);
  stbi_flip_vertically_on_write(0);
  if (!ok) {
    Log::Error("Screenshot: cannot write " + file.string());
    return false;
  }
  Log::Info("Screenshot saved: " + file.string() + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  return true;
}

}  // namespace engine

// [SECTION] Leak checking
// Leaks of system libraries that LeakSanitizer reports in sanitized builds of every
// program that opens a window: only libdbus's (SDL's X11 driver connects to the session
// bus at start-up and libdbus keeps a buffer it never frees, SDL_Quit or not). It lives
// in this file so that every program with a window links it; one definition per program,
// so add further system libraries here instead of defining the hook again.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
