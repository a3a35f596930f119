#pragma once
// The benchmarks' creatives: a picture with a photo's amount of detail (gradients under
// per-pixel noise), so that its PNG is about as large as a real creative's and costs the
// decoder as much.
#include <filesystem>

namespace bench {

// Writes the picture as a PNG of width x height at `path`, making its folder; false when
// it could not be written.
bool WritePhotoPicture(const std::filesystem::path& path, int width, int height);

}  // namespace bench
