/*
 * Holds a texture's CPU pixels and size and numbers every change, so that whoever keeps a copy can
 * ask what has changed since the version it last saw. Pixel writes go through SetPixels or, when a
 * picture can be taken over whole, a move of its buffer. Both end in MarkChanged, which makes
 * older copies wholly stale, while MarkRowsChanged records only a band of rows for
 * ChangedRowsSince to merge. Render targets have a size but no CPU pixels, so they refuse pixel
 * writes.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format) {
  auto t = std::shared_ptr<Texture>(new Texture());
  t->width_ = std::max(0, width);
  t->height_ = std::max(0, height);
  t->format_ = format;
  // The cast comes first so the byte count is multiplied as size_t rather than int.
  t->pixels_.assign(size_t(t->width_) * t->height_ * t->BytesPerPixel(), 0);
  return t;
}

// A refused picture still yields a texture, 0 by 0, not null.
std::shared_ptr<Texture> Texture::FromPicture(const Picture& picture) {
  auto t = Create(0, 0);
  t->SetPicture(picture);
  return t;
}

std::shared_ptr<Texture> Texture::FromPicture(Picture&& picture) {
  auto t = Create(0, 0);
  t->SetPicture(std::move(picture));
  return t;
}

Result<std::shared_ptr<Texture>> Texture::FromFile(const std::filesystem::path& file) {
  Result<std::shared_ptr<Picture>> picture = LoadPictureFile(file);
  if (!picture) return picture.error();
  // The decoded picture is this call's alone: its pixels become the texture's.
  return FromPicture(std::move(**picture));
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height) {
  auto t = std::shared_ptr<Texture>(new Texture());
  t->width_ = std::max(1, width);
  t->height_ = std::max(1, height);
  t->renderTarget_ = true;
  return t;
}

void Texture::SetPicture(const Picture& picture) {
  if (picture.rgba.size() < size_t(picture.width) * picture.height * 4) {
    Log::Error("Texture::SetPicture: the picture has fewer pixels than its size says");
    return;
  }
  SetPixels(picture.rgba.data(), picture.width, picture.height, picture.width * 4);
}

void Texture::SetPicture(Picture&& picture) {
  // Moving needs an exact byte count, because the buffer becomes pixels_ without being trimmed.
  const bool exact = picture.width > 0 && picture.height > 0 &&
                     picture.rgba.size() == size_t(picture.width) * picture.height * 4;
  if (!exact || renderTarget_ || format_ != TextureFormat::RGBA8 ||
      !IsPictureSizeAllowed(picture.width, picture.height)) {
    SetPicture(static_cast<const Picture&>(picture));  // refuses, or copies what fits
    return;
  }
  width_ = picture.width;
  height_ = picture.height;
  pixels_ = std::move(picture.rgba);
  // Resets the size along with the moved-out pixels, so the caller's picture stays consistent.
  picture = Picture{};
  MarkChanged();
}

void Texture::SetPixels(const std::uint8_t* rgba, int width, int height, int stride) {
  if (renderTarget_ || format_ != TextureFormat::RGBA8) {
    Log::Error("Texture::SetPixels needs an RGBA8 texture with CPU pixels");
    return;
  }
  if (!IsPictureSizeAllowed(std::max(0, width), std::max(0, height))) {
    Log::Error("Texture::SetPixels refused " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels: more than a picture may have");
    return;
  }
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.resize(size_t(width_) * height_ * 4);
  // Source rows lie `stride` bytes apart; stored rows are packed without padding.
  for (int y = 0; y < height_; ++y) std::memcpy(&pixels_[size_t(y) * width_ * 4], rgba + size_t(y) * stride, size_t(width_) * 4);
  MarkChanged();
}

void Texture::MarkChanged() {
  wholeVersion_ = ++version_;
  // Row records older than a whole change are useless, since ChangedRowsSince rejects those
  // versions first.
  rowChangeCount_ = 0;
}

void Texture::MarkRowsChanged(int first, int count) {
  // Clips the band to the texture: first -2, count 5 gives rows 0 to 3, end excluded.
  const int begin = std::clamp(first, 0, height_), end = std::clamp(first + std::max(0, count), begin, height_);
  ++version_;
  if (rowChangeCount_ == int(rowChanges_.size())) {
    // When full, the oldest record is dropped, keeping the rest in version order.
    std::move(rowChanges_.begin() + 1, rowChanges_.end(), rowChanges_.begin());
    --rowChangeCount_;
  }
  rowChanges_[size_t(rowChangeCount_++)] = {version_, begin, end};
}

bool Texture::ChangedRowsSince(std::uint64_t version, int& first, int& end) const {
  first = end = 0;
  if (version >= version_) return true;
  if (version < wholeVersion_) return false;
  // Every change after `version` must still be remembered: the oldest kept follows it.
  if (rowChangeCount_ == 0 || rowChanges_[0].version > version + 1) return false;
  first = height_;
  for (int i = 0; i < rowChangeCount_; ++i) {
    const RowChange& c = rowChanges_[size_t(i)];
    if (c.version <= version) continue;
    first = std::min(first, c.first);
    end = std::max(end, c.end);
  }
  if (end <= first) first = end = 0;
  return true;
}

void Texture::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  // Old pixels are zeroed, not scaled or kept.
  if (!renderTarget_) pixels_.assign(size_t(width_) * height_ * BytesPerPixel(), 0);
  MarkChanged();
}

void Texture::Release() {
  if (!renderTarget_) {
    width_ = height_ = 0;
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(pixels_);
  }
  gpu.reset();
  MarkChanged();
}

}  // namespace engine
