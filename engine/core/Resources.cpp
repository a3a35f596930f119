#include "engine/core/Resources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/ResourceStore.h"

namespace engine {

namespace {
Engine::ResourceStore& Store() { return Engine::Current().ResourceData(); }

// Judges the text alone, one component at a time: "a/../b" is refused although it would stay
// inside, while "a..b" passes.
bool IsSafeRelative(std::string_view p) {
  // Resource paths come from code and settings: keep them inside the resource folders.
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= admits one last empty component: for "a/" start becomes 2, equal to the size, where
  // substr is still legal.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    std::string_view part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}
}  // namespace

void Resources::RegisterTemplate(std::string path, std::function<GameObject*()> build) {
  // The key is copied here, before path is moved from. Registering a path again overwrites the
  // entry in place, so pointers from LoadTemplate stay valid and see the new builder.
  auto& t = Store().templates[path];
  t.path = std::move(path);
  t.build = std::move(build);
}

const Template* Resources::LoadTemplate(std::string_view path) {
  auto& m = Store().templates;
  auto it = m.find(path);
  return it == m.end() ? nullptr : &it->second;
}

std::optional<std::filesystem::path> Resources::FindFile(std::string_view relativePath) {
  if (!IsSafeRelative(relativePath)) return std::nullopt;
  for (const auto& folder : Store().folders) {
    std::filesystem::path p = folder / std::filesystem::path(relativePath);
    // With the error code, a folder that cannot be examined counts as not having the file, instead
    // of throwing and ending the search.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

Result<std::string> Resources::LoadSettingsText(std::string_view path) {
  // A path refused by the safety check is reported like a missing file.
  auto file = FindFile(std::string(path) + ".json");
  if (!file)
    return Error{"no resource folder has " + std::string(path) + ".json",
                 std::make_error_code(std::errc::no_such_file_or_directory)};
  return ReadFile(*file, FileKind::SettingsAsset);
}

void Resources::RegisterPicture(std::string path, std::shared_ptr<const Picture> picture) {
  if (auto it = Store().pictureMakers.find(path); it != Store().pictureMakers.end()) Store().pictureMakers.erase(it);
  Store().pictures[std::move(path)] = std::move(picture);
}

void Resources::RegisterPictureMaker(std::string path, std::function<std::shared_ptr<const Picture>()> make) {
  if (auto it = Store().pictures.find(path); it != Store().pictures.end()) Store().pictures.erase(it);
  Store().pictureMakers[std::move(path)] = {std::move(make), {}};
}

std::shared_ptr<const Picture> Resources::LoadPicture(std::string_view path) {
  auto& m = Store().pictures;
  if (auto it = m.find(path); it != m.end()) return it->second;
  if (auto it = Store().pictureMakers.find(path); it != Store().pictureMakers.end()) {
    std::shared_ptr<const Picture> picture = it->second.made.lock();
    if (!picture && it->second.make) {
      picture = it->second.make();
      it->second.made = picture;
    }
    return picture;
  }
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    auto file = FindFile(std::string(path) + ext);
    if (!file) continue;
    Result<std::string> bytes = ReadFile(*file, FileKind::Picture);
    if (!bytes) {
      Log::Warning("Picture " + bytes.error().message);
      return nullptr;
    }
    Result<std::shared_ptr<Picture>> pic = DecodePicture(bytes->data(), bytes->size());
    if (!pic) {
      Log::Warning("Picture " + file->string() + " could not be decoded: " + pic.error().message);
      return nullptr;
    }
    m[std::string(path)] = *pic;
    return *pic;
  }
  return nullptr;
}

// The sides are checked before the product: 8192x2048 is exactly the pixel cap and passes,
// 8192x8192 does not.
bool IsPictureSizeAllowed(long long width, long long height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

namespace {
// A PNG chunk that claims more bytes than the file has left, or nothing: the decoder grows
// its buffer to a chunk's claimed length before reading it, so a 100-byte file claiming a
// 2 GiB chunk would make it allocate 2 GiB first. Only the lengths are checked; the rest
// is the decoder's to judge.
std::optional<std::string> OversizedPngChunk(const unsigned char* bytes, std::size_t size) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return std::nullopt;
  for (std::size_t at = sizeof kSignature; size - at >= 8;) {
    const std::uint32_t length = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                 std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    const std::string type(reinterpret_cast<const char*>(bytes + at + 4), 4);
    if (length > size - at - 8)
      return "its " + Excerpt(type) + " chunk claims " + std::to_string(length) + " bytes of the " +
             std::to_string(size - at - 8) + " left";
    if (type == "IEND") return std::nullopt;
    at += 8 + std::size_t(length) + std::min<std::size_t>(4, size - at - 8 - length);  // the checksum, when there
  }
  return std::nullopt;
}

// A JPEG Huffman table of more than 256 codes, or nothing. The decoder (stb_image 2.27, as
// Debian ships it) writes such a table's code sizes past the end of its 257-entry array.
// Walks the markers as the decoder does (bytes between them skipped, the coded data of a
// scan included) and reads only the tables; anything else is the decoder's to judge.
std::optional<std::string> OversizedJpegHuffmanTable(const unsigned char* bytes, std::size_t size) {
  for (std::size_t at = 2; at + 1 < size;) {  // after the start-of-image marker
    const unsigned char marker = bytes[at + 1];
    if (bytes[at] != 0xff || marker == 0xff) {  // padding, coded data or a fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) return std::nullopt;  // the end of the image: the decoder stops here
    // Stuffed zeros and restarts in coded data, and the markers without a length.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8) || at + 4 > size) {
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    const std::size_t end = std::min(size, at + 2 + std::max<std::size_t>(length, 2));
    // The decoder reads a table's 16 counts wherever the segment's length lets it start
    // one, even past the segment's end (past the file's end it reads zeros).
    for (std::size_t table = at + 4; marker == 0xc4 && table < end;) {
      std::size_t codes = 0;
      for (std::size_t i = table + 1; i <= table + 16 && i < size; ++i) codes += bytes[i];
      if (codes > 256) return "a Huffman table of " + std::to_string(codes) + " codes (at most 256)";
      table += 17 + codes;
    }
    at = end;
  }
  return std::nullopt;
}
}  // namespace

Result<std::shared_ptr<Picture>> DecodePicture(const void* data, std::size_t size) {
  auto refused = [](std::string why) { return Error{std::move(why), std::make_error_code(std::errc::invalid_argument)}; };
  if (!data || size == 0) return refused("no bytes");
  if (size > MaxFileBytes(FileKind::Picture))
    return refused(std::to_string(size) + " bytes is more than a picture file may have");
  const auto* bytes = static_cast<const stbi_uc*>(data);
  int w = 0, h = 0, n = 0;
  // Only PNG and JPEG reach the decoder: it reads a dozen other formats too, and some of
  // their readers are not safe on hostile bytes (the PNM header's numbers overflow).
  const bool png = size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
  const bool jpeg = size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
  if (!png && !jpeg) return refused("not a PNG or JPEG picture");
  // What the decoder would not survive, before it reads anything (its header reader too).
  if (std::optional<std::string> chunk = png ? OversizedPngChunk(bytes, size) : OversizedJpegHuffmanTable(bytes, size))
    return refused("the picture is damaged: " + *chunk);
  // The header first: a small file can claim a huge size (16000x16000 is 1 GiB of RGBA).
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &n)) return refused("not a PNG or JPEG picture");
  auto tooLarge = [&] {
    return refused(std::to_string(w) + "x" + std::to_string(h) + " pixels is more than the " +
                   std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPicturePixels) +
                   " in all a picture may have");
  };
  if (!IsPictureSizeAllowed(w, h)) return tooLarge();
  stbi_uc* px = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!px) return refused(std::string("the picture is damaged: ") + stbi_failure_reason());
  // Checked again before the copy: the decoder's size is the one the buffer has.
  if (!IsPictureSizeAllowed(w, h)) {
    stbi_image_free(px);
    return tooLarge();
  }
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(px);
  return pic;
}

Result<std::shared_ptr<Picture>> LoadPictureFile(const std::filesystem::path& file) {
  Result<std::string> bytes = ReadFile(file, FileKind::Picture);
  if (!bytes) return bytes.error();
  Result<std::shared_ptr<Picture>> pic = DecodePicture(bytes->data(), bytes->size());
  if (!pic) return Error{"cannot decode " + file.string() + ": " + pic.error().message, pic.error().code};
  return pic;
}

namespace {

// Builds a template's objects inside one build scope, so their hooks run only once the
// whole copy is in place (under `parent`, at `placement` when given).
GameObject* BuildCopy(const Template& tmpl, Transform* parent, const std::pair<Vector3, Quaternion>* placement) {
  if (!tmpl.build) {
    Log::Error("Instantiate: the template '" + tmpl.path + "' is empty");
    return nullptr;
  }
  Engine& engine = Engine::Current();
  engine.BeginBuild();
  GameObject* root = tmpl.build();
  if (root) {
    // The parent comes first because the placement is in world space and must be applied under the
    // final parent.
    if (parent) root->transform()->SetParent(parent, false);
    if (placement) root->transform()->SetPositionAndRotation(placement->first, placement->second);
  }
  engine.EndBuild();
  return root;
}

}  // namespace

GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation, Transform* parent) {
  const std::pair<Vector3, Quaternion> placement{position, rotation};
  return BuildCopy(tmpl, parent, &placement);
}

GameObject* Instantiate(const Template& tmpl, Transform* parent) { return BuildCopy(tmpl, parent, nullptr); }

}  // namespace engine
