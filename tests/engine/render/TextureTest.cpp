#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

using namespace engine;

TEST(Texture, PixelsBeyondThePictureCapsAreRefusedBeforeAnyIsCopied) {
  auto texture = Texture::Create(0, 0);
  const std::vector<std::uint8_t> small = {1, 2, 3, 4, 5, 6, 7, 8};
  texture->SetPixels(small.data(), 2, 1, 8);
  ASSERT_EQ(texture->pixels(), small);
  struct Case {
    int width, height;
  };
  // A source of 8 bytes claiming more: a copy would read far past it (ASan reports it).
  for (Case c : {Case{16000, 16000}, Case{kMaxPictureSide + 1, 1}, Case{4096, 4097}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    LogCapture log;
    texture->SetPixels(small.data(), c.width, c.height, c.width * 4);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "more than a picture may have"));
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->pixels(), small) << "the texture keeps what it had";
  }
}

TEST(Texture, ACopyTakesTheRowsChangedSinceItsVersionOrAllOfItWhenThoseAreNotKnown) {
  // Each case: changes made after a copy of the texture was taken, and what the copy is to
  // take then (whole: the whole texture; else rows [first, end)).
  struct Change {
    int first = 0, count = 0;  // count < 0: the whole texture changed
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    bool rows;
    int first, end;
  };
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
    ASSERT_EQ(t->ChangedRowsSince(copied, first, end), c.rows);
    if (c.rows) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(end, c.end);
    }
    EXPECT_EQ(t->version(), copied + c.changes.size());
    // A copy taken now is up to date; one taken before the first change knows nothing of it.
    ASSERT_TRUE(t->ChangedRowsSince(t->version(), first, end));
    EXPECT_EQ(end - first, 0);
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
