/*
 * Checks the backend's drawn art at two levels: the pixels of a poster in memory, and the files
 * made from such art. The poster test counts pixels by colour and region instead of comparing with
 * a stored picture, so the drawing may change in detail. The fixture builds a data set by hand
 * around a temporary folder, lets GenerateMissingCreatives fill it, and decodes the results again
 * with the picture and video readers.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "backend/Art.h"
#include "engine/core/Platform.h"
#include "engine/video/VideoDecoder.h"

namespace {

namespace fs = std::filesystem;

// The colours differ clearly from each other, so the pixel counts below can tell the parts of a
// poster apart.
backend::ArtStyle Style(std::string scene) {
  return backend::ArtStyle{.title = "REEF RACER",
                           .scene = std::move(scene),
                           .skyTop = 0x1E6FD9,
                           .skyHorizon = 0x9BD8F5,
                           .sea = 0x0E7C9E,
                           .sun = 0xFFF2A8,
                           .accent = 0xE8432E};
}

struct Pixel {
  int r, g, b;
};
// Rows are stored top to bottom with four bytes a pixel: in a picture 256 wide, pixel (2, 1)
// starts at byte (256 + 2) * 4 = 1032. Alpha is dropped. The position must lie inside the picture,
// as nothing checks it.
Pixel At(const backend::Picture& p, int x, int y) {
  const std::uint8_t* px = &p.rgba[(std::size_t(y) * p.width + x) * 4];
  return {px[0], px[1], px[2]};
}
// The colour is 0xRRGGBB, so 0x1E6FD9 is 30, 111, 217. Each channel may be off by the tolerance
// itself, but no more.
bool Near(Pixel p, std::uint32_t hex, int tolerance) {
  return std::abs(p.r - int(hex >> 16 & 255)) <= tolerance &&
         std::abs(p.g - int(hex >> 8 & 255)) <= tolerance && std::abs(p.b - int(hex & 255)) <= tolerance;
}

// A poster, not noise: the sky's colour at the top corner, sea below the horizon, the
// title's gold letters in the upper part, and the scene's shape in its accent colour.
TEST(DemoArt, APosterHasSkySeaTitleAndItsScene) {
  for (const char* scene : {"speedboat", "island", "lighthouse", "submarine"}) {
    // Square, landscape and portrait, since the layout has to hold in each shape.
    for (auto [w, h] : {std::pair{256, 256}, std::pair{480, 270}, std::pair{270, 480}}) {
      backend::ArtStyle style = Style(scene);
      const backend::Picture pic = backend::DrawPoster(style, w, h, 0);
      ASSERT_EQ(pic.width, w);
      ASSERT_EQ(pic.height, h);
      ASSERT_EQ(pic.rgba.size(), std::size_t(w) * h * 4);
      EXPECT_TRUE(Near(At(pic, 0, 0), style.skyTop, 8)) << scene;
      int gold = 0, accent = 0, seaBlue = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Pixel p = At(pic, x, y);
          // The style's sun has a blue of 168 and its accent a green of 67, so neither plain
          // colour passes for gold.
          if (y < h / 2 && p.r > 200 && p.g > 170 && p.b < 120) ++gold;
          if (Near(p, style.accent, 12)) ++accent;
          if (y > h * 3 / 4 && p.b > p.r + 30) ++seaBlue;
        }
      // The thresholds grow with the picture: at 256x256 they are 655 gold pixels, 65 accent
      // pixels and 8192 sea pixels.
      EXPECT_GT(gold, w * h / 100) << scene << " " << w << "x" << h << ": the title";
      EXPECT_GT(accent, w * h / 1000) << scene << " " << w << "x" << h << ": the scene's shape";
      EXPECT_GT(seaBlue, w * h / 8) << scene << " " << w << "x" << h << ": the sea";
    }
  }
  // A video moves: frames a second apart differ.
  const backend::Picture a = backend::DrawPoster(Style("speedboat"), 160, 90, 0);
  const backend::Picture b = backend::DrawPoster(Style("speedboat"), 160, 90, 1.0);
  EXPECT_NE(a.rgba, b.rgba);
}

// App 7 has art and four creatives, while app 8 has none, so one run covers both what is drawn and
// what is left alone. The process id in the folder name keeps test programs running at the same
// time apart.
class GeneratedCreatives : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("backend-art-" + std::to_string(::getpid()));
    // Files left by an earlier run would count as present and would not be drawn.
    fs::remove_all(folder_);
    data_.folder = folder_;
    backend::PromotedApp app;
    app.id = 7;
    app.art = Style("island");
    app.creatives = {{1, "7/icon.png", 64, 64},
                     {2, "7/wide.jpg", 96, 54},
                     {2, "7/tall.png", 54, 96},
                     {4, "7/clip.mp4", 96, 54}};
    data_.promotedApps[7] = app;
    backend::PromotedApp plain;  // no art: its creatives are the data's own
    plain.id = 8;
    plain.creatives = {{1, "8/icon.png"}};
    data_.promotedApps[8] = plain;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
  backend::DataSet data_;
};

TEST_F(GeneratedCreatives, MissingFilesAreDrawnAtTheirSizesAndPresentOnesKept) {
  fs::create_directories(folder_ / "ads" / "7");
  // The text is no picture at all, so any redrawing of this file would show in the comparison
  // below.
  std::ofstream(folder_ / "ads" / "7" / "tall.png") << "kept";
  engine::Result<int> written = backend::GenerateMissingCreatives(data_);
  ASSERT_TRUE(written) << written.error().message;
  // Four creatives of app 7 less the one already present; app 8 adds nothing.
  EXPECT_EQ(*written, 3);
  for (auto [file, w, h] : {std::tuple{"7/icon.png", 64, 64}, std::tuple{"7/wide.jpg", 96, 54}}) {
    const std::string bytes = *engine::ReadFile(folder_ / "ads" / file, engine::FileKind::Picture);
    int x = 0, y = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                            &x, &y, &n, 4);
    ASSERT_NE(pixels, nullptr) << file;
    stbi_image_free(pixels);
    EXPECT_EQ(x, w) << file;
    EXPECT_EQ(y, h) << file;
  }
  EXPECT_EQ(*engine::ReadFile(folder_ / "ads" / "7" / "tall.png", engine::FileKind::Picture), "kept");
  // A two-second video at its size whose pictures move.
  engine::Result<std::unique_ptr<engine::VideoDecoder>> video =
      engine::VideoDecoder::Open(folder_ / "ads" / "7" / "clip.mp4");
  ASSERT_TRUE(video) << video.error().message;
  EXPECT_EQ((*video)->info().width, 96);
  EXPECT_EQ((*video)->info().height, 54);
  EXPECT_NEAR((*video)->info().length, 2.0, 0.1);
  std::vector<std::uint8_t> first(96 * 54 * 4), later(96 * 54 * 4);
  (*video)->ConvertCurrent(first.data());
  // The decoder already stands on the first picture after opening, so the count starts at 1.
  // Thirty frames in two seconds make 15 a second, and frame 16 is therefore one second after the
  // first.
  int frames = 1;
  // A decoding error ends the loop just as the end of the video does; the exact count below tells
  // them apart.
  for (engine::Result<bool> more = (*video)->Next(); more && *more; more = (*video)->Next()) {
    ++frames;
    if (frames == 16) (*video)->ConvertCurrent(later.data());
  }
  EXPECT_EQ(frames, 30);
  EXPECT_NE(first, later);
  // Nothing but the creatives: no temporary file left behind.
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder_ / "ads" / "7"))
    files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"icon.png", "wide.jpg", "tall.png", "clip.mp4"}));
  EXPECT_FALSE(fs::exists(folder_ / "ads" / "8" / "icon.png"));

  // With each file in place a second run writes nothing.
  engine::Result<int> again = backend::GenerateMissingCreatives(data_);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

}  // namespace
