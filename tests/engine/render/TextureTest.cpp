/*
 * Checks the CPU side of a texture: which pixels it accepts, what it tells a copy holder to
 * refresh, how it loads from files and what a release leaves. Pixels enter through SetPixels,
 * SetPicture or FromFile, and the tests read back size, bytes and log lines. The version ties the
 * tests together: a copy remembers the version it was made at, and ChangedRowsSince turns that
 * number into a row range or a demand for the whole texture. Refused input must therefore leave
 * the version alone as well as the pixels.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/headless/Harness.h"
#include "engine/render/Texture.h"

using namespace engine;

TEST(Texture, PixelsBeyondThePictureCapsAreRefusedBeforeAnyIsCopied) {
  auto texture = Texture::Create(0, 0);
  const std::vector<std::uint8_t> small = {1, 2, 3, 4, 5, 6, 7, 8};
  texture->SetPixels(small.data(), 2, 1, 8);
  ASSERT_EQ(texture->pixels(), small);
  // Only the claimed size varies. 4096 x 4097 is 16,781,312 pixels, one row more than a 4096
  // square, so the area is tested as well as the length of a side.
  struct Case {
    int width, height;
  };
  // A source of 8 bytes claiming more: a copy would read far past it (ASan reports it).
  for (Case c : {Case{16000, 16000}, Case{kMaxPictureSide + 1, 1}, Case{4096, 4097}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    LogCapture log;
    // The stride matches the claimed width, so the size is the only thing left to refuse.
    texture->SetPixels(small.data(), c.width, c.height, c.width * 4);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "more than a picture may have"));
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->pixels(), small) << "the texture keeps what it had";
  }
}

TEST(Texture, APictureGivenAwayHandsOverItsPixelsOrIsCopiedAndCheckedWhenTheyDoNotFit) {
  const std::vector<std::uint8_t> two = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    int pictureWidth, pictureHeight;  // of a picture holding `two`
    // The size expected afterwards: the picture's own when it is taken, the earlier 2 x 1 when it
    // is refused.
    int width, height;
    std::vector<std::uint8_t> pixels;
    bool error;
  };
  // At 4 bytes a pixel, 1 x 1 needs 4 of the 8 bytes, so the tail is dropped; 2 x 2 needs 16, so
  // the picture is refused.
  const Case cases[] = {
      {"exact", 2, 1, 2, 1, two, false},
      {"more bytes than its size: the rows it has", 1, 1, 1, 1, {1, 2, 3, 4}, false},
      {"fewer bytes than its size", 2, 2, 2, 1, two, true},
      {"beyond the caps", 16000, 16000, 2, 1, two, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto texture = Texture::Create(0, 0);
    texture->SetPixels(two.data(), 2, 1, 8);
    // Read after SetPixels, so that only SetPicture can account for a difference.
    const std::uint64_t before = texture->version();
    LogCapture log;
    Picture given{c.pictureWidth, c.pictureHeight, two};
    texture->SetPicture(std::move(given));
    EXPECT_EQ(texture->width(), c.width);
    EXPECT_EQ(texture->height(), c.height);
    EXPECT_EQ(texture->pixels(), c.pixels);
    EXPECT_EQ(!log.Lines().empty(), c.error);
    EXPECT_EQ(texture->version() != before, !c.error) << "a change the renderer takes";
  }
  auto made = Texture::FromPicture(Picture{2, 1, two});
  EXPECT_EQ(made->pixels(), two);
}

TEST(Texture, ACopyTakesTheRowsChangedSinceItsVersionOrAllOfItWhenThoseAreNotKnown) {
  // Each case: changes made after a copy of the texture was taken, and what the copy is to
  // take then (whole: the whole texture; else rows [first, end)).
  struct Change {
    // The negative count is this test's own marker; the loop below turns it into MarkChanged.
    int first = 0, count = 0;  // count < 0: the whole texture changed
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    bool rows;
    int first, end;
  };
  // Together these touch only rows 10 and 11, yet the answer is the whole texture: the number of
  // changes exhausts the memory, not their extent.
  std::vector<Change> many(20, Change{10, 2});
  const Case cases[] = {
      {"nothing changed", {}, true, 0, 0},
      {"one glyph's rows", {{40, 12}}, true, 40, 52},
      {"two glyphs in two rows of the atlas", {{40, 12}, {54, 6}}, true, 40, 60},
      {"rows past the bottom are cut off", {{60, 100}}, true, 60, 64},
      {"the whole texture", {{40, 12}, {0, -1}}, false, 0, 0},
      {"rows after a whole change still need all of it", {{0, -1}, {40, 12}}, false, 0, 0},
      {"more changes than are remembered", many, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = Texture::Create(16, 64, TextureFormat::R8);
    const std::uint64_t copied = t->version();
    for (const Change& ch : c.changes) {
      if (ch.count < 0)
        t->MarkChanged();
      else
        t->MarkRowsChanged(ch.first, ch.count);
    }
    int first = -1, end = -1;
    // Several changes give one enclosing range: 40..52 and 54..60 become 40..60, with the
    // untouched rows 52 and 53 included.
    ASSERT_EQ(t->ChangedRowsSince(copied, first, end), c.rows);
    if (c.rows) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(end, c.end);
    }
    // Each mark adds exactly one, whether it names rows or the whole texture.
    EXPECT_EQ(t->version(), copied + c.changes.size());
    // A copy taken now is up to date; one taken before the first change knows nothing of it.
    ASSERT_TRUE(t->ChangedRowsSince(t->version(), first, end));
    EXPECT_EQ(end - first, 0);
    // Version 0 stands for no copy, so a new texture must already have a higher one; otherwise the
    // "nothing changed" case would contradict this line.
    EXPECT_FALSE(t->ChangedRowsSince(0, first, end)) << "a copy never taken takes all of it";
  }
  // A copy taken between the changes takes only the later ones.
  auto t = Texture::Create(16, 64, TextureFormat::R8);
  t->MarkRowsChanged(0, 10);
  const std::uint64_t between = t->version();
  t->MarkRowsChanged(30, 5);
  int first = 0, end = 0;
  ASSERT_TRUE(t->ChangedRowsSince(between, first, end));
  EXPECT_EQ(first, 30);
  EXPECT_EQ(end, 35);
}

TEST(Texture, PictureFilesGiveTexturesOfTheFilesOwnSize) {
  const std::filesystem::path dir = MakeTempFolder("texture-files-");
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"odd.png", 37, 23}, {"odd.jpg", 41, 17}, {"tall.png", 1, 301}, {"wide.jpg", 257, 3}};
  std::vector<std::uint8_t> rgba;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rgba.assign(std::size_t(c.width) * c.height * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 1] = 40, rgba[i + 2] = 90, rgba[i + 3] = 255;
    const std::filesystem::path file = dir / c.name;
    const bool png = file.extension() == ".png";
    // The fifth argument differs: PNG takes the row stride in bytes, JPEG a quality.
    ASSERT_TRUE(png ? stbi_write_png(file.c_str(), c.width, c.height, 4, rgba.data(), c.width * 4)
                    : stbi_write_jpg(file.c_str(), c.width, c.height, 4, rgba.data(), 95));
    auto texture = Texture::FromFile(file);
    ASSERT_TRUE(texture) << texture.error().message;
    EXPECT_EQ((*texture)->width(), c.width);
    EXPECT_EQ((*texture)->height(), c.height);
    ASSERT_EQ((*texture)->pixels().size(), rgba.size());
    // For 37 x 23 this is row 11, column 18: (11 * 37 + 18) * 4 = byte 1700.
    const std::uint8_t* centre = &(*texture)->pixels()[(std::size_t(c.height / 2) * c.width + c.width / 2) * 4];
    // PNG is lossless and must match exactly; JPEG may shift a flat colour slightly.
    EXPECT_NEAR(centre[0], 200, png ? 0 : 6);
    EXPECT_NEAR(centre[1], 40, png ? 0 : 6);
  }
  // What is not a whole picture fails with the file's name, and nothing is made.
  std::ofstream(dir / "text.png") << "not a picture";
  const std::filesystem::path cut = dir / "cut.png";
  std::filesystem::copy_file(dir / "tall.png", cut);
  // A PNG's signature and header chunk take 33 bytes, so 40 leaves a readable size with the pixel
  // data cut short.
  std::filesystem::resize_file(cut, 40);
  for (const char* name : {"text.png", "cut.png", "missing.jpg"}) {
    SCOPED_TRACE(name);
    auto refused = Texture::FromFile(dir / name);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find(name), std::string::npos) << refused.error().message;
  }
  std::filesystem::remove_all(dir);
}

TEST(Texture, ReleaseDropsThePixelsAndTheGpuCopy) {
  auto texture = Texture::Create(16, 8);
  struct Copy : GpuResource {};
  texture->gpu = std::make_unique<Copy>();
  const std::uint64_t before = texture->version();
  texture->Release();
  EXPECT_EQ(texture->width(), 0);
  EXPECT_EQ(texture->height(), 0);
  // Capacity rather than size, because a cleared vector would still hold its memory.
  EXPECT_EQ(texture->pixels().capacity(), 0u);
  EXPECT_FALSE(texture->gpu);
  EXPECT_GT(texture->version(), before) << "a copy made before takes it again";
  const std::vector<std::uint8_t> pixel = {1, 2, 3, 4};
  texture->SetPixels(pixel.data(), 1, 1, 4);
  EXPECT_EQ(texture->pixels(), pixel) << "it takes pixels again";
}
