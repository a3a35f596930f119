// Pictures come from downloaded creatives: decoding any bytes must fail cleanly.
#include <cstdint>

#include "engine/core/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pic = engine::DecodePicture(data, size);
  if (pic && (*pic)->rgba.size() != std::size_t((*pic)->width) * (*pic)->height * 4) __builtin_trap();
  return 0;
}
