#pragma once
// Textures: CPU pixels that the renderer uploads when they change (pictures, font atlases,
// video frames), or render targets that a camera or a video draws into on the GPU and
// that a raw image or a material shows.
#include <array>
#include <cstdint>
#include <filesystem>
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
  // Takes the picture's pixels instead of copying them (a large picture is not held twice).
  static std::shared_ptr<Texture> FromPicture(Picture&& picture);
  // A PNG or JPEG file decoded into a new texture of the file's own size (LoadPictureFile:
  // the size caps hold); the error names the file and the reason.
  [[nodiscard]] static Result<std::shared_ptr<Texture>> FromFile(const std::filesystem::path& file);
  // A GPU colour buffer with depth that cameras render into; it has no CPU pixels.
  static std::shared_ptr<Texture> CreateRenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  bool isRenderTarget() const { return renderTarget_; }
  int BytesPerPixel() const { return format_ == TextureFormat::RGBA8 ? 4 : 1; }

  // CPU pixels (rows top to bottom). Call MarkChanged (or MarkRowsChanged) after writing
  // into them.
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void MarkChanged();
  // Only rows [first, first + count) changed: a copy that was up to date can take just those.
  void MarkRowsChanged(int first, int count);
  // The rows [first, end) that changed since `version` (empty when none did); false when the
  // whole texture is to be taken again (a change of all of it since, or older changes than
  // the texture remembers).
  bool ChangedRowsSince(std::uint64_t version, int& first, int& end) const;
  // Replaces the pixels (and the size) with an RGBA picture; RGBA8 textures only.
  void SetPicture(const Picture& picture);
  // The same, taking the picture's pixels when they are exactly its size (it is left empty).
  void SetPicture(Picture&& picture);
  // Replaces the pixels with `width` x `height` RGBA8 rows of `stride` bytes.
  void SetPixels(const std::uint8_t* rgba, int width, int height, int stride);
  // A render target's new size; its contents are lost.
  void Resize(int width, int height);
  // Drops the CPU pixels (the texture is 0 x 0 until it is given pixels again) and the
  // GPU copy; a render target keeps its size and gets a new GPU buffer when next used.
  void Release();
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
  std::uint64_t wholeVersion_ = 1;  // the last change of all the pixels
  // The latest changes of rows since then, oldest first.
  struct RowChange {
    std::uint64_t version = 0;
    int first = 0, end = 0;
  };
  std::array<RowChange, 16> rowChanges_{};
  int rowChangeCount_ = 0;
};

}  // namespace engine
