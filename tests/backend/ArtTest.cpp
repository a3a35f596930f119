#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backend/Art.h"
#include "engine/core/Platform.h"
#include "engine/video/VideoWriter.h"

namespace {

namespace fs = std::filesystem;

backend::ArtStyle Style(std::string scene) {
  return backend::ArtStyle{.title = "REEF RACER", .scene = std::move(scene), .skyTop = 0x1E6FD9,
                           .skyHorizon = 0x9BD8F5, .sea = 0x0E7C9E, .sun = 0xFFF2A8, .accent = 0xE8432E};
}

struct Pixel {
  int r, g, b;
};
Pixel At(const backend::Picture& p, int x, int y) {
  const std::uint8_t* px = &p.rgba[(std::size_t(y) * p.width + x) * 4];
  return {px[0], px[1], px[2]};
}
bool Near(Pixel p, std::uint32_t hex, int tolerance) {
  return std::abs(p.r - int(hex >> 16 & 255)) <= tolerance && std::abs(p.g - int(hex >> 8 & 255)) <= tolerance &&
         std::abs(p.b - int(hex & 255)) <= tolerance;
}

// A poster, not noise: the sky's colour at the top corner, sea below the horizon, the
// title's gold letters in the upper part, and the scene's shape in its accent colour.
TEST(DemoArt, APosterHasSkySeaTitleAndItsScene) {
  for (const char* scene : {"speedboat", "island", "lighthouse", "submarine"}) {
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
          if (y < h / 2 && p.r > 200 && p.g > 170 && p.b < 120) ++gold;
          if (Near(p, style.accent, 12)) ++accent;
          if (y > h * 3 / 4 && p.b > p.r + 30) ++seaBlue;
        }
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

class GeneratedCreatives : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("backend-art-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    data_.folder = folder_;
    backend::PromotedApp app;
    app.id = 7;
    app.art = Style("island");
    app.creatives = {{1, "7/icon.png", 64, 64}, {2, "7/wide.jpg", 96, 54}, {2, "7/tall.png", 54, 96},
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
  std::ofstream(folder_ / "ads" / "7" / "tall.png") << "kept";
  engine::Result<int> written = backend::GenerateMissingCreatives(data_);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, 3);
  for (auto [file, w, h] : {std::tuple{"7/icon.png", 64, 64}, std::tuple{"7/wide.jpg", 96, 54}}) {
    const std::string bytes = *engine::ReadFile(folder_ / "ads" / file, engine::FileKind::Picture);
    int x = 0, y = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &x, &y,
                                            &n, 4);
    ASSERT_NE(pixels, nullptr) << file;
    stbi_image_free(pixels);
    EXPECT_EQ(x, w) << file;
    EXPECT_EQ(y, h) << file;
  }
  EXPECT_EQ(*engine::ReadFile(folder_ / "ads" / "7" / "tall.png", engine::FileKind::Picture), "kept");
  std::ifstream video(folder_ / "ads" / "7" / "clip.mp4", std::ios::binary);
  std::string head(12, '\0');
  video.read(head.data(), 12);
  EXPECT_EQ(head.substr(4, 4), "ftyp") << "an MP4 file";
  EXPECT_FALSE(fs::exists(folder_ / "ads" / "8" / "icon.png"));

  engine::Result<int> again = backend::GenerateMissingCreatives(data_);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

TEST(VideoWriter, WritesAWholeFileOrNone) {
  const fs::path folder = fs::temp_directory_path() / ("video-writer-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  int painted = 0;
  auto paint = [&](int index, std::uint8_t* rgba) {
    ++painted;
    for (int i = 0; i < 32 * 16; ++i) rgba[i * 4] = std::uint8_t(index * 40), rgba[i * 4 + 3] = 255;
  };
  ASSERT_TRUE(engine::WriteVideoFile(folder / "ok.mp4", {.width = 32, .height = 16, .frameCount = 6}, paint));
  EXPECT_EQ(painted, 6);
  EXPECT_GT(fs::file_size(folder / "ok.mp4"), 100u);
  EXPECT_FALSE(fs::exists(folder / "ok.mp4.part"));

  for (engine::VideoWriterDef bad : {engine::VideoWriterDef{.width = 31, .height = 16},
                                     engine::VideoWriterDef{.width = 32, .height = 16, .frameCount = 0}}) {
    engine::Status status = engine::WriteVideoFile(folder / "bad.mp4", bad, paint);
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().message.find("bad.mp4"), std::string::npos);
  }
  EXPECT_FALSE(engine::WriteVideoFile(folder / "no-such-folder" / "x.mp4", {.width = 32, .height = 16}, paint));
  EXPECT_FALSE(fs::exists(folder / "bad.mp4"));
  EXPECT_FALSE(fs::exists(folder / "bad.mp4.part"));
  fs::remove_all(folder);
}

}  // namespace
