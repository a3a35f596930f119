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
