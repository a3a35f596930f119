#pragma once
// Textures: CPU pixels that the renderer uploads when they change (pictures, font atlases,
// video frames), or render targets that a camera or a video draws into on the GPU and
// that a raw image or a material shows.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderDevice.h"

namespace engine {

enum class TextureFormat { RGBA8, R8 };
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

class Texture {
 public:
  // CPU pixels, rows top to bottom, all zero.
  static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  static std::shared_ptr<Texture> FromPicture(const Picture& picture);
  // A GPU colour buffer with depth that cameras render into; it has no CPU pixels.
  static std::shared_ptr<Texture> CreateRenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  bool isRenderTarget() const { return renderTarget_; }
  int BytesPerPixel() const { return format_ == TextureFormat::RGBA8 ? 4 : 1; }

  // CPU pixels (rows top to bottom). Call MarkChanged after writing into them.
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void MarkChanged() { ++version_; }
  // Replaces the pixels (and the size) with an RGBA picture; RGBA8 textures only.
  void SetPicture(const Picture& picture);
  // Replaces the pixels with `width` x `height` RGBA8 rows of `stride` bytes.
  void SetPixels(const std::uint8_t* rgba, int width, int height, int stride);
  // A render target's new size; its contents are lost.
  void Resize(int width, int height);
  std::uint64_t version() const { return version_; }

  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Clamp;

  // The renderer's copy on the GPU; created and refreshed by the render device.
  mutable std::unique_ptr<GpuResource> gpu;

 private:
  Texture() = default;
  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA8;
  bool renderTarget_ = false;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
};

}  // namespace engine
