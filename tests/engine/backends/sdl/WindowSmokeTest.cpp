// The window build end to end: the smoke scene (meshes on moving water under a sky, with a
// menu UI) drawn by the OpenGL device in a real SDL window, under Xvfb (started here on a
// free display) and with SDL's offscreen driver (EGL, no X server). Clicks, taps and keys
// pushed into SDL's event queue reach the engine's input and the UI's buttons, and the
// window opens SDL's audio output. Skipped, with the reason, when Xvfb is not installed.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/support/SmokeScene.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/sdl/GlDevice.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Scene.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Meshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTesting.h"

extern char** environ;

namespace engine {
namespace {

// [SECTION] A private X server

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Xvfb on a display number it picks itself (-displayfd), stopped again at the end.
class VirtualDisplay {
 public:
  // The display name (":N"), or nothing with `error` set.
  std::optional<std::string> Start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
      error = "no pipe for Xvfb";
      return std::nullopt;
    }
    std::string fd = std::to_string(fds[1]);
    // -noreset: a test that closes its window and opens another must not meet a server
    // that is restarting because its last client left.
    const char* argv[] = {"Xvfb",      "-displayfd", fd.c_str(), "-screen", "0", "1280x1280x24",
                          "-nolisten", "tcp",        "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its start-up chatter
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      error = "Xvfb cannot start";
      return std::nullopt;
    }
    // It writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      error = "Xvfb did not report a display within 15 s";
      return std::nullopt;
    }
    return ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// [SECTION] Fixture: one window per test, on the driver of the test's parameter

enum class Driver { Xvfb, Offscreen };

class WindowTest : public ::testing::TestWithParam<Driver> {
 protected:
  std::optional<Harness> h;
  SdlBackend* window = nullptr;
  VirtualDisplay display;

  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (GetParam() == Driver::Xvfb) {
      if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it): skipping the window test";
      std::string error;
      std::optional<std::string> name = display.Start(error);
      ASSERT_TRUE(name) << error;
      setenv("DISPLAY", name->c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    } else {
      unsetenv("DISPLAY");
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    h.emplace();
  }
  void TearDown() override { h.reset(); }

  // The window keeps its frames, so tests can read them.
  void Open(WindowDef def = {}) {
    def.keepFrames = true;
    window = OpenWindow(h->engine(), def);
    ASSERT_NE(window, nullptr) << "no window could be opened (see the log)";
    h->engine().LoadSceneNow(boatgame::RegisterSmokeScene());
    h->Step(3);
  }

  struct Frame {
    std::vector<std::uint8_t> rgba;  // rows bottom to top
    int width = 0, height = 0;
    const std::uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  };
  Frame Read() {
    Frame f;
    EXPECT_TRUE(window->ReadFrame(f.rgba, f.width, f.height));
    return f;
  }
  // Pushes an SDL event the way the system would deliver it.
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Window coordinates (origin top left) of a screen pixel (origin bottom left).
  SDL_Point ToWindow(Vector2 p) {
    int w = 0, hgt = 0;
    SDL_GetWindowSize(window->window(), &w, &hgt);
    return {int(p.x * w / Screen::width()), int((Screen::height() - p.y) * hgt / Screen::height())};
  }
  void PushClick(Vector2 screen) {
    SDL_Point at = ToWindow(screen);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window->window());
    e.motion.x = at.x;
    e.motion.y = at.y;
    Push(e);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event b{};
      b.type = type;
      b.button.windowID = SDL_GetWindowID(window->window());
      b.button.button = SDL_BUTTON_LEFT;
      b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      b.button.clicks = 1;
      b.button.x = at.x;
      b.button.y = at.y;
      Push(b);
    }
  }
};

std::string DriverName(const ::testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::Xvfb ? "Xvfb" : "Offscreen";
}

// Distinct colours after dropping the low bits (so noise of the rasteriser does not count).
int ColourCount(const std::vector<std::uint8_t>& rgba) {
  std::set<std::uint32_t> seen;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    seen.insert(std::uint32_t(rgba[i] >> 3) << 10 | std::uint32_t(rgba[i + 1] >> 3) << 5 | (rgba[i + 2] >> 3));
  return int(seen.size());
}

TEST_P(WindowTest, TheSmokeSceneDrawsMeshesWaterSkyAndUi) {
  ASSERT_NO_FATAL_FAILURE(Open());
  h->Step(5);
  ASSERT_EQ(window->framesPresented(), 8);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window->window(), &ww, &wh);
  EXPECT_EQ(ww, 1280);
  EXPECT_EQ(wh, 720);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);

  const RenderSystem::Stats& stats = RenderSystem::Get().lastFrameStats();
  EXPECT_EQ(stats.views, 1);
  EXPECT_GT(stats.drawn, 40) << "boats, islands, palms and the sea";

  Frame f = Read();
  ASSERT_EQ(f.width, 1280);
  ASSERT_EQ(f.height, 720);
  EXPECT_GT(ColourCount(f.rgba), 500) << "a lit, shaded scene, not a flat fill";
  // The sky at the top corner between the widgets: blue over red.
  const std::uint8_t* sky = f.At(640, 705);
  EXPECT_GT(sky[2], sky[0] + 40) << "sky " << int(sky[0]) << "," << int(sky[1]) << "," << int(sky[2]);
  // The sea at the bottom left: deep blue.
  const std::uint8_t* sea = f.At(60, 60);
  EXPECT_GT(sea[2], sea[0] + 60) << "sea " << int(sea[0]) << "," << int(sea[1]) << "," << int(sea[2]);
  // The green PLAY button over it.
  Vector2 play = ui::ScreenCenter("PlayButton").value();
  const std::uint8_t* button = f.At(int(play.x) - 100, int(play.y));
  EXPECT_GT(button[1], button[0] + 40) << "button " << int(button[0]) << "," << int(button[1]) << "," << int(button[2]);
  EXPECT_GT(button[1], button[2] + 40);

  // The scene moves (waves, boats, the swaying camera): a second later the frame differs.
  std::vector<std::uint8_t> before = f.rgba;
  h->RunSeconds(1.0);
  EXPECT_NE(Read().rgba, before);

  // The screenshot is the frame, at the window's size.
  std::filesystem::path file = h->dataDir() / "shot.png";
  ASSERT_TRUE(window->SaveScreenshot(file));
  int pw = 0, ph = 0, channels = 0;
  ASSERT_TRUE(stbi_info(file.c_str(), &pw, &ph, &channels));
  EXPECT_EQ(pw, 1280);
  EXPECT_EQ(ph, 720);
}

TEST_P(WindowTest, EventsPushedIntoSdlReachTheButtonsAndTheInput) {
  ASSERT_NO_FATAL_FAILURE(Open());
  GameObject* play = GameObject::Find("PlayButton");
  ASSERT_NE(play, nullptr);
  int clicks = 0;
  play->GetComponent<Button>()->onClick.AddListener(std::function<void()>([&] { ++clicks; }));

  PushClick(ui::ScreenCenter("PlayButton").value());
  h->Step(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GameObject::Find("TapCount")->GetComponent<Text>()->text(), "Taps: 1");
  // A click on the sky reaches no button.
  PushClick({640, 560});
  h->Step(2);
  EXPECT_EQ(clicks, 1);

  // A finger tap on the SHOP button.
  int shop = 0;
  GameObject::Find("ShopButton")->GetComponent<Button>()->onClick.AddListener(std::function<void()>([&] { ++shop; }));
  Vector2 s = ui::ScreenCenter("ShopButton").value();
  for (Uint32 type : {Uint32(SDL_FINGERDOWN), Uint32(SDL_FINGERUP)}) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    e.tfinger.x = s.x / Screen::width();
    e.tfinger.y = 1.0f - s.y / Screen::height();
    e.tfinger.pressure = 1;
    Push(e);
  }
  h->Step(2);
  EXPECT_EQ(shop, 1);

  // Left Ctrl is Fire1.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_LCTRL;
  key.key.keysym.scancode = SDL_SCANCODE_LCTRL;
  Push(key);
  h->Step();
  EXPECT_TRUE(Input::GetButton("Fire1"));
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  Push(key);
  h->Step();
  EXPECT_FALSE(Input::GetButton("Fire1"));
}

// Without multisampling the frame is drawn into the window's back buffer, with it off
// screen and copied there; either way the kept frame is the frame, read before the swap.
TEST_P(WindowTest, FramesReadTheSameDrawnIntoTheWindowOrCopiedFromMultisampling) {
  struct Case {
    int samples;
    bool intoWindow;
  };
  const Case cases[] = {{0, true}, {4, false}};
  std::vector<std::uint8_t> frames[2];
  for (const Case& c : cases) {
    SCOPED_TRACE("samples " + std::to_string(c.samples));
    if (window) {
      window = nullptr;
      h.reset();
      h.emplace();
    }
    ASSERT_NO_FATAL_FAILURE(Open(WindowDef{.samples = c.samples}));
    h->Step(5);
    EXPECT_EQ(window->drawsIntoWindow(), c.intoWindow);
    Frame f = Read();
    ASSERT_EQ(f.width, 1280);
    ASSERT_EQ(f.height, 720);
    frames[c.samples > 1] = f.rgba;
  }
  // The same frame of the same scene on the virtual clock: multisampling only softens edges.
  ASSERT_EQ(frames[0].size(), frames[1].size());
  double difference = 0;
  for (size_t i = 0; i < frames[0].size(); ++i) difference += std::abs(int(frames[0][i]) - int(frames[1][i]));
  EXPECT_LT(difference / double(frames[0].size()), 3.0) << "mean difference per channel";
  EXPECT_NE(frames[0], frames[1]) << "the multisampled frame is its own";
}

TEST_P(WindowTest, AFrameWithNothingToDrawShowsTheClearColourAndUnkeptFramesAreNotRead) {
  ASSERT_NO_FATAL_FAILURE(Open());
  h->engine().LoadSceneNow(h->engine().Scenes().Register("Empty", [] {}));
  h->Step(3);
  Frame f = Read();
  ASSERT_EQ(f.rgba.size(), size_t(1280) * 720 * 4);
  std::set<std::uint32_t> colours;
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    colours.insert(std::uint32_t(f.rgba[i]) << 16 | std::uint32_t(f.rgba[i + 1]) << 8 | f.rgba[i + 2]);
  ASSERT_EQ(colours.size(), 1u) << "the whole window cleared, nothing left from earlier frames";
  EXPECT_EQ(*colours.begin(), 0x0d121au) << "0.05, 0.07, 0.1";

  // A window that keeps no frames says so instead of reading a swapped-out buffer.
  window = nullptr;
  h.reset();
  h.emplace();
  window = OpenWindow(h->engine(), WindowDef{});
  ASSERT_NE(window, nullptr);
  h->Step(2);
  std::vector<std::uint8_t> rgba;
  int w = 0, hgt = 0;
  EXPECT_FALSE(window->ReadFrame(rgba, w, hgt));
  EXPECT_FALSE(window->SaveScreenshot(h->dataDir() / "none.png"));
  EXPECT_EQ(h->log().Count("The window keeps no frames to read: open it with WindowDef::keepFrames"), 2);
  EXPECT_FALSE(std::filesystem::exists(h->dataDir() / "none.png"));
}

// A glyph first drawn in play is added to its font's atlas: the device copies the rows it
// changed, and the glyphs drawn before keep their place and look.
TEST_P(WindowTest, AGlyphAddedInPlayCopiesItsRowsOfTheAtlasAndLeavesTheOthersAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(Open());
  h->engine().LoadSceneNow(h->engine().Scenes().Register("Glyphs", [] {
    GameObject* eye = GameObject::Create("Camera");
    eye->SetTag("MainCamera");
    Camera* camera = eye->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = {0, 0, 0, 1};
    ui::CreateText(ui::CreateCanvas("Texts")->transform(), "Known", ui::RectDef::At({0.3f, 0.5f}, {300, 300}),
                   "A", 200);
  }));
  h->Step(2);
  auto brightAround = [](const Frame& f, Vector2 c) {
    std::vector<std::uint8_t> box;
    for (int y = int(c.y) - 80; y < int(c.y) + 80; ++y)
      for (int x = int(c.x) - 80; x < int(c.x) + 80; ++x) box.push_back(f.At(x, y)[0] > 128);
    return box;
  };
  const Vector2 known = ui::ScreenCenter("Known").value();
  const std::vector<std::uint8_t> before = brightAround(Read(), known);
  ASSERT_GT(std::count(before.begin(), before.end(), 1), 500) << "the A is drawn";

  // A letter no text has used in this process (the atlas is process-wide).
  const char* letter = GetParam() == Driver::Xvfb ? "\u03A9" : "\u0416";
  ui::CreateText(GameObject::Find("Texts")->transform(), "Added", ui::RectDef::At({0.7f, 0.5f}, {300, 300}), letter,
                 200);
  h->Step();
  const std::int64_t uploaded = RenderSystem::Get().device()->frameCounters().textureUploadBytes;
  EXPECT_GT(uploaded, 0);
  EXPECT_LE(uploaded, 1024 * 80) << "the rows of one glyph of the 1024 x 1024 atlas, not all of it";
  Frame f = Read();
  const std::vector<std::uint8_t> added = brightAround(f, ui::ScreenCenter("Added").value());
  EXPECT_GT(std::count(added.begin(), added.end(), 1), 500) << "the new letter is drawn";
  EXPECT_TRUE(brightAround(f, known) == before) << "the A is as it was";
  // And the letter looks as it does from a whole copy of the atlas.
  Font::Get(FontStyle::Bold).atlas()->MarkChanged();  // the font of CreateText
  h->Step();
  EXPECT_EQ(RenderSystem::Get().device()->frameCounters().textureUploadBytes, 1024 * 1024);
  EXPECT_TRUE(brightAround(Read(), ui::ScreenCenter("Added").value()) == added) << "the same letter";
}

TEST_P(WindowTest, APortraitWindowDrawsAPortraitFrame) {
  ASSERT_NO_FATAL_FAILURE(Open(WindowDef{.portrait = true}));
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  Frame f = Read();
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 1280);
  EXPECT_GT(ColourCount(f.rgba), 500);
  Canvas* canvas = GameObject::Find("MenuCanvas")->GetComponent<Canvas>();
  EXPECT_NEAR(canvas->scale(), 720.0f / 1080, 1e-4f) << "the portrait reference resolution";

  // Turning the screen resizes the window.
  Screen::SetOrientation(ScreenOrientation::Landscape);
  h->Step(3);
  f = Read();
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 720);
}

TEST_P(WindowTest, ACameraDrawsIntoARenderTargetThatARawImageShowsUpright) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Level with the sea at the horizon: its upper half is the red it clears to, the lower
  // half the sea close by.
  GameObject* o = GameObject::Create("Mirror Camera");
  o->transform()->SetPosition({0, 5, 0});
  o->transform()->LookAt(Vector3{0, 5, 100});
  Camera* cam = o->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {1, 0, 0, 1};
  cam->targetTexture = Texture::CreateRenderTarget(256, 256);
  Transform* canvas = ui::CreateCanvas("Overlay", 10)->transform();
  ui::CreateRawImage(canvas, "Mirror", ui::RectDef::At({0.5f, 0.5f}, {300, 300}), cam->targetTexture);
  h->Step(2);
  EXPECT_EQ(RenderSystem::Get().lastFrameStats().views, 2);
  EXPECT_EQ(Camera::main()->gameObject()->name(), "Main Camera") << "a render-target camera is not the main one";

  Frame f = Read();
  const std::uint8_t* top = f.At(640, 360 + 60);
  const std::uint8_t* bottom = f.At(640, 360 - 60);
  EXPECT_GT(top[0], 200) << "top " << int(top[0]) << "," << int(top[1]) << "," << int(top[2]);
  EXPECT_LT(top[2], 40);
  EXPECT_GT(bottom[2], bottom[0] + 60) << "bottom " << int(bottom[0]) << "," << int(bottom[1]) << "," << int(bottom[2]);
}

TEST_P(WindowTest, TheShadersAlsoCompileAsGlslEs300) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The desktop context takes "#version 300 es" shaders (ES 3 compatibility), as a phone's would.
  GlDevice es(GlDevice::Def{.samples = 0, .gles = true});
  EXPECT_TRUE(es.IsReady()) << es.error();
}

TEST_P(WindowTest, TheWindowOpensTheAudioOutputOrFallsBackToSilence) {
  ASSERT_NO_FATAL_FAILURE(Open());
  AudioSystem& audio = AudioSystem::Get();
  EXPECT_EQ(audio.Device().Name(), "sdl (dummy)");
  EXPECT_EQ(audio.nullDevice(), nullptr);
  window = nullptr;
  h.reset();

  // No usable output: the game runs silent on the null device, after one warning.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  h.emplace();
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_NE(AudioSystem::Get().nullDevice(), nullptr);
  EXPECT_EQ(h->log().Count("sound is off (null audio device)"), 1);
  h->Step(2);
  EXPECT_EQ(window->framesPresented(), 5) << "and the window still draws";
}

// A scene whose draws are known: one camera looking at `boxes` boxes sharing a material,
// nothing else in the world.
// Boxes in a row along x, materials taken in turn.
void BuildCountedScene(int boxes, CameraClearFlags clear, std::vector<std::shared_ptr<Material>> materials) {
  GameObject* eye = GameObject::Create("Counting Camera");
  eye->SetTag("MainCamera");
  eye->transform()->SetPosition({0, 0, -10});
  eye->transform()->LookAt(Vector3{0, 0, 0});
  Camera* camera = eye->AddComponent<Camera>();
  camera->clearFlags = clear;
  camera->backgroundColor = {0.2f, 0.2f, 0.2f, 1};
  std::shared_ptr<Mesh> cube = Meshes::Box();
  for (int i = 0; i < boxes; ++i) {
    GameObject* box = GameObject::Create("Box " + std::to_string(i));
    box->transform()->SetPosition({float(i) * 1.5f - 1.5f, 0, 0});
    box->AddComponent<MeshRenderer>(cube, std::vector<std::shared_ptr<Material>>{materials[size_t(i) % materials.size()]});
  }
}

TEST_P(WindowTest, TheDeviceCountsItsDrawCallsAndSkipsRepeatedState) {
  window = OpenWindow(h->engine(), WindowDef{.keepFrames = true});
  ASSERT_NE(window, nullptr);
  RenderDevice* device = RenderSystem::Get().device();
  ASSERT_NE(device, nullptr);
  auto grey = Material::Create({0.6f, 0.6f, 0.6f, 1});

  struct Case {
    const char* what;
    CameraClearFlags clear;
    bool overlay;  // a canvas with one image
    int extraDraws;  // besides the one instanced draw of the boxes
  };
  const Case cases[] = {
      {"boxes on a solid colour", CameraClearFlags::SolidColor, false, 0},
      {"and the sky behind them", CameraClearFlags::Sky, false, 1},
      {"and one UI image over them", CameraClearFlags::Sky, true, 2},
  };
  for (const Case& c : cases) {
    RenderCounters counted[2];
    for (int boxes : {3, 6}) {
      std::string name = std::string(c.what) + ", " + std::to_string(boxes) + " boxes";
      SCOPED_TRACE(name);
      h->engine().LoadSceneNow(h->engine().Scenes().Register(name, [&] {
        BuildCountedScene(boxes, c.clear, {grey});
        if (c.overlay)
          ui::CreateImage(ui::CreateCanvas("Overlay")->transform(), "Patch",
                          ui::RectDef::At({0.5f, 0.5f}, {200, 200}), Color::White());
      }));
      h->Step(2);
      counted[boxes == 6] = device->frameCounters();
      EXPECT_EQ(counted[boxes == 6].drawCalls, 1 + c.extraDraws);
    }
    // Boxes that share a mesh and a material are one instanced draw: the program, the
    // vertex array and the texture are bound once for all of them.
    EXPECT_EQ(counted[1].stateChanges, counted[0].stateChanges) << c.what;
    EXPECT_GT(counted[0].stateChanges, 0) << c.what;
  }
}

TEST_P(WindowTest, InstancedBoxesOfTwoMaterialsAreEachDrawnWhereTheirOwnMatrixPutsThem) {
  window = OpenWindow(h->engine(), WindowDef{.keepFrames = true});
  ASSERT_NE(window, nullptr);
  auto red = Material::Create({0.9f, 0.1f, 0.1f, 1}), blue = Material::Create({0.1f, 0.1f, 0.9f, 1});
  // Both ways round, so the batches' order differs from the materials' order in memory once.
  for (bool redFirst : {true, false}) {
    SCOPED_TRACE(redFirst ? "red first" : "blue first");
    std::vector<std::shared_ptr<Material>> turns = redFirst ? std::vector{red, blue} : std::vector{blue, red};
    h->engine().LoadSceneNow(h->engine().Scenes().Register(redFirst ? "red" : "blue", [&] {
      BuildCountedScene(5, CameraClearFlags::SolidColor, turns);
    }));
    h->Step(2);
    EXPECT_EQ(RenderSystem::Get().device()->frameCounters().drawCalls, 2) << "one instanced draw per material";
    Frame f = Read();
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    for (int i = 0; i < 5; ++i) {
      Vector3 at = camera->WorldToScreenPoint(GameObject::Find("Box " + std::to_string(i))->transform()->position());
      ASSERT_TRUE(at.x >= 0 && at.x < f.width && at.y >= 0 && at.y < f.height) << "box " << i;
      const std::uint8_t* px = f.At(int(at.x), int(at.y));
      const bool wantRed = (turns[size_t(i) % 2] == red);
      EXPECT_GT(wantRed ? px[0] : px[2], (wantRed ? px[2] : px[0]) + 60)
          << "box " << i << " at " << at.x << "," << at.y << ": " << int(px[0]) << "," << int(px[1]) << ","
          << int(px[2]);
    }
  }
}

TEST_P(WindowTest, TheUiIsLaidOutOncePerDrawnFrame) {
  ASSERT_NO_FATAL_FAILURE(Open());
  UiSystem& ui = UiSystem::Get();
  long before = ui.layoutCount();
  h->Step(10);
  EXPECT_EQ(ui.layoutCount() - before, 10);

  // A button destroyed at the end of a frame is gone from the next frame's hit tests, and
  // one added takes clicks at once: the drawn layout is not reused past a change.
  GameObject* shop = GameObject::Find("ShopButton");
  Vector2 at = ui::ScreenCenter("ShopButton").value();
  Destroy(shop);
  h->Step();
  PushClick(at);
  h->Step(2);
  EXPECT_EQ(ui.HandlerAt(at), nullptr);
  int clicks = 0;
  Button* fresh = ui::CreateButton(GameObject::Find("MenuCanvas")->transform(), "Fresh",
                                   ui::RectDef::At({0.5f, 0.5f}, {300, 120}, {0, -300}), "FRESH");
  fresh->onClick.AddListener(std::function<void()>([&] { ++clicks; }));
  h->Step();
  PushClick(ui::ScreenCenter("Fresh").value());
  h->Step(2);
  EXPECT_EQ(clicks, 1);
}

// [SECTION] Instancing: grouping draws by mesh range and material

TEST(Instancing, DrawsOfOneMeshAndMaterialShareABatchInTheOrderOfTheirNearest) {
  Mesh a, b;
  Material red, blue;
  // name: mesh, range start, material; listed as sorted for drawing (near to far, or far to near).
  struct Draw {
    const Mesh* mesh;
    int first;
    const Material* material;
  };
  struct Case {
    const char* what;
    bool keepOrder;
    std::vector<Draw> draws;
    std::vector<std::vector<int>> batches;  // members by index into draws, drawn in this order
  };
  const Case cases[] = {
      {"nothing to draw", false, {}, {}},
      {"one mesh, one material: one batch, nearest first", false,
       {{&a, 0, &red}, {&a, 0, &red}, {&a, 0, &red}}, {{0, 1, 2}}},
      {"opaque: members join their nearest wherever they are", false,
       {{&a, 0, &red}, {&b, 0, &red}, {&a, 0, &red}, {&a, 0, &blue}, {&b, 0, &red}},
       {{0, 2}, {1, 4}, {3}}},
      {"another range of the same mesh is another batch", false,
       {{&a, 0, &red}, {&a, 36, &red}, {&a, 0, &red}}, {{0, 2}, {1}}},
      {"blended: only neighbours join, far to near holds", true,
       {{&a, 0, &red}, {&a, 0, &red}, {&b, 0, &red}, {&a, 0, &red}}, {{0, 1}, {2}, {3}}},
  };
  std::vector<int> order;
  std::vector<InstanceBatch> batches;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DrawItem> items;
    for (const Draw& d : c.draws) items.push_back(DrawItem{d.mesh, d.first, 36, d.material, Matrix4{1.0f}, 0});
    GroupInstances(items, c.keepOrder, order, batches);
    std::vector<std::vector<int>> got;
    for (const InstanceBatch& batch : batches)
      got.emplace_back(order.begin() + batch.start, order.begin() + batch.start + batch.count);
    EXPECT_EQ(got, c.batches);
    EXPECT_EQ(order.size(), items.size()) << "every draw is in one batch";
  }
}

TEST(Instancing, UntexturedUiJoinsItsNeighboursRunsAndTexturesOtherwiseSplitThem) {
  auto atlasTexture = Texture::Create(1, 1, TextureFormat::R8), imageTexture = Texture::Create(1, 1);
  const Texture *const atlas = atlasTexture.get(), *const image = imageTexture.get(), *const none = nullptr;
  struct Case {
    const char* what;
    std::vector<const Texture*> quads;  // in drawing order
    std::vector<std::pair<const Texture*, int>> runs;  // texture, quads in the run
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"panels and text alternate: one run on the atlas", {none, atlas, none, atlas}, {{atlas, 4}}},
      {"untextured only: one white run", {none, none}, {{none, 2}}},
      {"another texture starts a run; white joins the one before it",
       {atlas, none, image, none, atlas}, {{atlas, 2}, {image, 2}, {atlas, 1}}},
  };
  std::vector<UiRun> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawList2D list;
    for (const Texture* t : c.quads) {
      std::uint32_t v = list.Begin(t, 4);
      list.Triangle(v, v + 1, v + 2);
      list.Triangle(v, v + 2, v + 3);
    }
    MergeUiRuns(list, runs);
    ASSERT_EQ(runs.size(), c.runs.size());
    std::uint32_t first = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].texture, c.runs[i].first) << "run " << i;
      EXPECT_EQ(runs[i].firstIndex, first) << "run " << i;
      EXPECT_EQ(runs[i].indexCount, std::uint32_t(c.runs[i].second * 6)) << "run " << i;
      first += runs[i].indexCount;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowTest, ::testing::Values(Driver::Xvfb, Driver::Offscreen), DriverName);

// [SECTION] Multisampling by driver (no window needed)

TEST(Multisampling, SoftwareRasterisersDrawWithoutItAndHardwareWithFourSamples) {
  struct Case {
    const char* renderer;
    int samples;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 0},
      {"softpipe", 0},
      {"Mesa DRI swrast", 0},
      {"Google SwiftShader", 0},
      {"Software Rasterizer", 0},
      {"AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", 4},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 4},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", 4},
      {"", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultMultisampling(c.renderer), c.samples) << c.renderer;
}

}  // namespace
}  // namespace engine
