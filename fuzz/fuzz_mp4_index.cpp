// Videos come from servers: reading any bytes as an MP4 index must fail cleanly or give a
// track whose samples agree with its tables.
#include <cstdint>
#include <cstdio>

#include "engine/video/Mp4Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return 0;
  const auto track = engine::ReadMp4PictureTrack(file, size);
  std::fclose(file);
  if (!track) return 0;
  if (track->samples.empty() || track->samples.size() > engine::kMp4MaxSamples || track->timescale == 0 ||
      track->width <= 0 || track->height <= 0)
    __builtin_trap();
  std::int64_t length = 0;
  for (const engine::Mp4Sample& s : track->samples) length += s.duration;
  if (length != track->duration) __builtin_trap();
  return 0;
}
