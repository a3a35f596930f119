/*
 * Fills an RGBA buffer with gradients and noise from a fixed seed, so equal sizes give equal
 * pixels, then encodes it as PNG.
 */
#include "bench/PhotoPicture.h"

#include <stb_image_write.h>

#include <cstdint>
#include <system_error>
#include <vector>

namespace bench {

bool WritePhotoPicture(const std::filesystem::path& path, int width, int height) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      // The top two noise bits flip only the low two bits of red, moving it by at most 3: 127 ^ 2
      // is 125.
      p[0] = std::uint8_t(x * 255 / width ^ (noise >> 30));
      p[1] = std::uint8_t(y * 255 / height ^ (noise >> 26 & 3));
      p[2] = std::uint8_t(128 + (noise >> 20 & 7));
      p[3] = 255;
    }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace bench
