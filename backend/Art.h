#pragma once
// The demo creatives, drawn in code when their files are missing: a game-poster scene
// (sky gradient, sun, sea with moving waves, the app's scene shape) with the app's title
// in big letters. Icons and large images are PNG (stb_image_write; ".jpg" links are
// JPEG), videos MP4 (engine/video's VideoWriter). Titles use DejaVu Sans Bold.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "backend/DataSet.h"
#include "engine/core/Result.h"

namespace backend {

// An RGBA picture, rows top down.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Draws the poster of `art` at `time` seconds into its scene's motion.
Picture DrawPoster(const ArtStyle& art, int width, int height, double time);

// The size a creative is drawn at: its own, else 256×256 for an icon, 960×540 for a
// large image and 480×270 for a video.
void CreativeSize(const Creative& creative, int& width, int& height);

// Draws every creative of the apps with an art style whose file is missing under
// data.AdsFolder(), writing each complete or not at all. Returns how many it wrote.
engine::Result<int> GenerateMissingCreatives(const DataSet& data);

}  // namespace backend
