// The house-ad views as a player sees them: each view shown alone with generated
// creatives in a real window on SDL's offscreen driver (EGL, no X server), in both
// orientations, the videos a few frames in. Each frame must show the view's install button and its "Ad" badge; with
// HOUSEAD_LOOK_DIR set the frames are also saved there as PNGs to look at.
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/backends/sdl/SdlBackend.h"
#include "engine/render/Screen.h"
#include "tests/content/houseads/HouseAdsFixture.h"
#include "tests/support/TestMedia.h"

namespace {

class HouseAdLookTest : public HouseAdsTest, public ::testing::WithParamInterface<bool> {
 protected:
  HouseAdLookTest() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  // A picture with a sky-to-sea gradient, a sun and a horizon, so that scaling and
  // placement show.
  static void WriteScene(const std::string& link, int width, int height, std::uint32_t tint) {
    std::vector<std::uint32_t> px(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const float t = float(y) / height;
        const bool sea = t > 0.62f;
        const float dx = x - width * 0.7f, dy = y - height * 0.35f;
        const bool sun = dx * dx + dy * dy < (height * 0.12f) * (height * 0.12f);
        std::uint32_t r = sea ? 20 + std::uint32_t(40 * t) : 90 + std::uint32_t(120 * t);
        std::uint32_t g = sea ? 90 + std::uint32_t(60 * t) : 150 + std::uint32_t(60 * t);
        std::uint32_t b = sea ? 150 : 235;
        if (sun) r = 255, g = 220, b = 90;
        r = (r + (tint & 0xff)) / 2, g = (g + ((tint >> 8) & 0xff)) / 2, b = (b + ((tint >> 16) & 0xff)) / 2;
        px[std::size_t(y) * width + x] = 0xff000000u | (b << 16) | (g << 8) | r;
      }
    const std::filesystem::path path = CacheRoot() / link;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, px.data(), width * 4));
  }

  // Pixels of the frame within `tolerance` of the colour (rows bottom to top, RGBA).
  static int CountNear(const std::vector<std::uint8_t>& rgba, int r, int g, int b, int tolerance) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      if (std::abs(rgba[i] - r) <= tolerance && std::abs(rgba[i + 1] - g) <= tolerance &&
          std::abs(rgba[i + 2] - b) <= tolerance)
        ++n;
    return n;
  }
};

TEST_P(HouseAdLookTest, EveryViewShowsItsInstallButtonAndAdBadge) {
  const bool portrait = GetParam();
  engine::SdlBackend* window =
      engine::OpenWindow(harness->engine(), engine::WindowDef{.portrait = portrait, .keepFrames = true});
  if (!window) GTEST_SKIP() << "no offscreen window on this machine (see the log)";
  LoadTemplates(portrait);
  const int project = AddProject("Island Drift: Legends", 7);
  WriteScene("7/icon.png", 256, 256, 0xff4040ff);
  WriteScene("7/image.png", 1600, 900, 0xffffffff);
  const testsupport::TestVideoDef video{.width = 320, .height = 180, .framesPerSecond = 10, .frames = 100};
  for (const char* link : {"7/video.mp4", "7/ivideo.mp4"})
    ASSERT_TRUE(testsupport::WriteMovingBarVideo(CacheRoot() / link, video, {30, 110, 170}, {250, 200, 60}));
  ads->adData[std::size_t(project)].promoMessage = std::vector<std::string>{
      "Race across a thousand islands and beat your friends to the lighthouse!"};
  MakeReady(project);

  struct View {
    const char* name;
    std::function<void(VantorAds&)> show;
    AdTypes type;
  };
  const std::vector<View> views = {
      {"IconAd", [](VantorAds& a) { a.ShowIconAd(); }, AdTypes::ICON},
      {"BannerAd", [](VantorAds& a) { a.ShowBannerAd(); }, AdTypes::BANNER},
      {"InterstitialAd", [](VantorAds& a) { a.ShowInterstitialAd(); }, AdTypes::INTERSTITIAL},
      {"InterstitialVideoAd", [](VantorAds& a) { a.ShowInterstitialVideoAd(); }, AdTypes::INTERSTITIALVIDEO},
      {"NativeAd", [](VantorAds& a) { a.ShowNativeAd(); }, AdTypes::NATIVE},
      {"NativeVideoAd", [](VantorAds& a) { a.ShowNativeVideoAd(); }, AdTypes::NATIVEVIDEO},
      {"VideoAd", [](VantorAds& a) { a.ShowVideoAd(); }, AdTypes::VIDEO},
  };
  const char* lookDir = std::getenv("HOUSEAD_LOOK_DIR");
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    v.show(*ads);
    harness->RunSeconds(0.5);  // the videos prepared and a few frames in
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(window->ReadFrame(rgba, width, height));
    EXPECT_GT(CountNear(rgba, 255, 168, 36, 30), 200) << "the amber Ad badge";
    EXPECT_GT(CountNear(rgba, 80, 190, 60, 45), 1500) << "the green install button";
    if (lookDir) {
      EXPECT_TRUE(window->SaveScreenshot(std::filesystem::path(lookDir) /
                                         (std::string(v.name) + (portrait ? "-Portrait.png" : "-Landscape.png"))));
    }
    ads->DestroyAd(v.type);
    harness->Step();
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, HouseAdLookTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portrait" : "Landscape"; });

}  // namespace
