#include "engine/video/Mp4Reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace engine {

namespace {

// The movie box holds the index: a few hundred kilobytes for a long video, some
// megabytes for the longest the reader takes. A larger one is left to libavformat.
constexpr std::uint64_t kMaxMovieBox = 8u << 20;
// Top-level boxes walked at most (a file has a handful: ftyp, moov, mdat, free, ...).
constexpr int kMaxTopLevelBoxes = 1024;

constexpr std::uint32_t Type(const char (&t)[5]) {
  return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
         std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}

// [SECTION] Bytes and boxes

// A bounded view of bytes read big-endian; reading past its end sets `bad` and gives 0.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool bad = false;

  bool Has(std::size_t n) const { return !bad && n <= size - at; }
  std::uint64_t Read(int n) {
    if (!Has(std::size_t(n))) {
      bad = true;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | data[at++];
    return v;
  }
  std::uint32_t U8() { return std::uint32_t(Read(1)); }
  std::uint32_t U16() { return std::uint32_t(Read(2)); }
  std::uint32_t U32() { return std::uint32_t(Read(4)); }
  std::uint64_t U64() { return Read(8); }
  void Skip(std::size_t n) {
    if (!Has(n))
      bad = true;
    else
      at += n;
  }
  Bytes Sub(std::size_t n) {
    if (!Has(n)) {
      bad = true;
      return Bytes{nullptr, 0, 0, true};
    }
    Bytes b{data + at, n, 0, false};
    at += n;
    return b;
  }
};

// One box inside `in`: its type and its body. False at the end or on a box that does not
// fit (then `in.bad`).
bool NextBox(Bytes& in, std::uint32_t& type, Bytes& body) {
  if (in.bad || in.at == in.size) return false;
  const std::size_t start = in.at;
  std::uint64_t size = in.U32();
  type = in.U32();
  if (size == 1) size = in.U64();
  else if (size == 0) size = in.size - start;  // to the end of its parent
  const std::size_t header = in.at - start;
  if (in.bad || size < header || size - header > in.size - in.at) {
    in.bad = true;
    return false;
  }
  body = in.Sub(std::size_t(size - header));
  return true;
}

// The first box of `type` in `in` (direct children only).
std::optional<Bytes> Child(Bytes in, std::uint32_t type) {
  std::uint32_t t = 0;
  Bytes body;
  while (NextBox(in, t, body))
    if (t == type) return body;
  return std::nullopt;
}

// Reads `n` bytes of the file at `offset`.
bool ReadAt(std::FILE* file, std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) {
  if (offset > std::uint64_t(std::numeric_limits<off_t>::max())) return false;
  out.resize(n);
  return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(out.data(), 1, n, file) == n;
}

// [SECTION] The sample description

// An MPEG-4 descriptor's length (one to four bytes of seven bits each).
std::size_t DescriptorLength(Bytes& in) {
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t b = in.U8();
    length = length << 7 | (b & 0x7f);
    if (!(b & 0x80)) break;
  }
  return length;
}

// The decoder-specific information of an MPEG-4 Part 2 picture stream's esds box; false
// for any other stream.
bool Mpeg4Config(Bytes esds, std::vector<std::uint8_t>& config) {
  esds.Skip(4);  // version and flags
  if (esds.U8() != 0x03) return false;  // elementary stream descriptor
  Bytes es = esds.Sub(DescriptorLength(esds));
  es.Skip(2);  // stream id
  const std::uint32_t flags = es.U8();
  if (flags & 0x80) es.Skip(2);              // depends on a stream
  if (flags & 0x40) es.Skip(es.U8());        // a URL
  if (flags & 0x20) es.Skip(2);              // OCR stream
  if (es.U8() != 0x04) return false;         // decoder configuration
  Bytes dc = es.Sub(DescriptorLength(es));
  if (dc.U8() != 0x20) return false;  // MPEG-4 visual
  dc.Skip(12);                        // stream type, buffer size, bit rates
  if (esds.bad || es.bad || dc.bad) return false;
  if (!dc.Has(1) || dc.U8() != 0x05) return true;  // no specific information: in the stream
  Bytes info = dc.Sub(DescriptorLength(dc));
  if (info.bad || esds.bad || es.bad || dc.bad) return false;
  config.assign(info.data, info.data + info.size);
  return true;
}

// The sample description: one visual entry of a codec the reader knows.
bool ReadDescription(Bytes stsd, Mp4PictureTrack& track) {
  stsd.Skip(4);
  if (stsd.U32() != 1) return false;  // several descriptions switch between chunks
  std::uint32_t type = 0;
  Bytes entry;
  if (!NextBox(stsd, type, entry)) return false;
  entry.Skip(6 + 2 + 16);  // reserved, data reference, pre-defined and reserved
  track.width = int(entry.U16());
  track.height = int(entry.U16());
  entry.Skip(4 + 4 + 4 + 2 + 32 + 2 + 2);  // resolutions, reserved, frame count, name, depth
  if (entry.bad) return false;
  Bytes children = entry.Sub(entry.size - entry.at);
  std::optional<Bytes> config;
  switch (type) {
    case Type("avc1"):
    case Type("avc3"):
      track.codec = Mp4PictureTrack::Codec::H264;
      config = Child(children, Type("avcC"));
      break;
    case Type("hvc1"):
    case Type("hev1"):
      track.codec = Mp4PictureTrack::Codec::Hevc;
      config = Child(children, Type("hvcC"));
      break;
    case Type("mp4v"): {
      track.codec = Mp4PictureTrack::Codec::Mpeg4;
      std::optional<Bytes> esds = Child(children, Type("esds"));
      return esds && Mpeg4Config(*esds, track.config);
    }
    default:
      return false;  // another codec, or an encrypted one
  }
  if (!config || config->size == 0) return false;
  track.config.assign(config->data, config->data + config->size);
  return true;
}

// [SECTION] The sample tables

// A table box: version and flags, an entry count, then entries of `entryBytes` each;
// false when the entries do not fit in the box.
bool TableHeader(Bytes& box, std::uint32_t& version, std::uint32_t& count, std::size_t entryBytes) {
  version = box.U8();
  box.Skip(3);
  count = box.U32();
  return !box.bad && count <= (box.size - box.at) / entryBytes;
}

// Fills the samples from the sample tables; false on tables that disagree.
bool ReadSamples(Bytes stbl, Mp4PictureTrack& track) {
  std::uint32_t version = 0, count = 0;
  // Sizes.
  std::vector<std::uint32_t> sizes;
  if (std::optional<Bytes> stsz = Child(stbl, Type("stsz"))) {
    stsz->Skip(4);
    const std::uint32_t fixed = stsz->U32();
    count = stsz->U32();
    if (stsz->bad || count == 0 || count > kMp4MaxSamples) return false;
    if (fixed == 0 && count > (stsz->size - stsz->at) / 4) return false;
    sizes.resize(count, fixed);
    if (fixed == 0)
      for (std::uint32_t& s : sizes) s = stsz->U32();
  } else if (std::optional<Bytes> stz2 = Child(stbl, Type("stz2"))) {
    stz2->Skip(4 + 3);
    const std::uint32_t bits = stz2->U8();
    count = stz2->U32();
    if (stz2->bad || count == 0 || count > kMp4MaxSamples || (bits != 4 && bits != 8 && bits != 16)) return false;
    if (std::uint64_t(count) * bits > std::uint64_t(stz2->size - stz2->at) * 8) return false;
    sizes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (bits == 4)
        sizes[i] = (i % 2 == 0) ? (stz2->data[stz2->at + i / 2] >> 4) : (stz2->data[stz2->at + i / 2] & 0x0f);
      else
        sizes[i] = bits == 8 ? stz2->data[stz2->at + i] : std::uint32_t(stz2->data[stz2->at + 2 * i]) << 8 |
                                                               stz2->data[stz2->at + 2 * i + 1];
    }
  } else {
    return false;
  }
  const std::size_t n = sizes.size();
  track.samples.assign(n, Mp4Sample{});

  // Decoding times.
  std::optional<Bytes> stts = Child(stbl, Type("stts"));
  if (!stts || !TableHeader(*stts, version, count, 8)) return false;
  std::size_t i = 0;
  std::int64_t dts = 0;
  for (std::uint32_t e = 0; e < count; ++e) {
    const std::uint32_t run = stts->U32(), delta = stts->U32();
    if (run > n - i) return false;
    for (std::uint32_t k = 0; k < run; ++k, ++i) {
      track.samples[i].dts = dts;
      track.samples[i].duration = delta;
      dts += delta;
    }
  }
  if (i != n) return false;
  track.duration = dts;

  // Presentation offsets (none: shown in decoding order).
  for (Mp4Sample& s : track.samples) s.pts = s.dts;
  if (std::optional<Bytes> ctts = Child(stbl, Type("ctts"))) {
    if (!TableHeader(*ctts, version, count, 8)) return false;
    i = 0;
    for (std::uint32_t e = 0; e < count; ++e) {
      const std::uint32_t run = ctts->U32();
      const std::uint32_t raw = ctts->U32();
      const std::int64_t offset = version == 0 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw));
      if (run > n - i) return false;
      for (std::uint32_t k = 0; k < run; ++k, ++i) track.samples[i].pts = track.samples[i].dts + offset;
    }
    if (i != n) return false;
  }

  // Key pictures (no table: every one).
  if (std::optional<Bytes> stss = Child(stbl, Type("stss"))) {
    if (!TableHeader(*stss, version, count, 4)) return false;
    for (std::uint32_t e = 0; e < count; ++e) {
      const std::uint32_t number = stss->U32();
      if (number == 0 || number > n) return false;
      track.samples[number - 1].key = true;
    }
  } else {
    for (Mp4Sample& s : track.samples) s.key = true;
  }

  // Chunks: where their samples lie.
  std::vector<std::uint64_t> chunks;
  if (std::optional<Bytes> stco = Child(stbl, Type("stco"))) {
    if (!TableHeader(*stco, version, count, 4)) return false;
    chunks.resize(count);
    for (std::uint64_t& c : chunks) c = stco->U32();
  } else if (std::optional<Bytes> co64 = Child(stbl, Type("co64"))) {
    if (!TableHeader(*co64, version, count, 8)) return false;
    chunks.resize(count);
    for (std::uint64_t& c : chunks) c = co64->U64();
  } else {
    return false;
  }
  std::optional<Bytes> stsc = Child(stbl, Type("stsc"));
  if (!stsc || !TableHeader(*stsc, version, count, 12) || count == 0) return false;
  struct Run {
    std::uint32_t firstChunk, samples;
  };
  std::vector<Run> runs(count);
  for (Run& r : runs) {
    r.firstChunk = stsc->U32();
    r.samples = stsc->U32();
    stsc->Skip(4);  // the description: there is one
  }
  if (runs[0].firstChunk != 1) return false;
  i = 0;
  for (std::size_t r = 0; r < runs.size() && i < n; ++r) {
    const std::uint64_t first = runs[r].firstChunk;
    const std::uint64_t end = r + 1 < runs.size() ? runs[r + 1].firstChunk : chunks.size() + 1;
    if (end <= first || end > chunks.size() + 1) return false;
    for (std::uint64_t c = first; c < end && i < n; ++c) {
      std::uint64_t offset = chunks[c - 1];
      for (std::uint32_t k = 0; k < runs[r].samples && i < n; ++k, ++i) {
        track.samples[i].offset = offset;
        track.samples[i].size = sizes[i];
        offset += sizes[i];
      }
    }
  }
  return i == n;
}

// The edit list, when there is one, may only move the pictures to the start (as muxers
// write it for the delay of reordered pictures): one edit starting at the first picture
// shown. Cuts, empty edits and changed rates are left to libavformat.
bool EditsOnlyMoveToTheStart(Bytes trak, const Mp4PictureTrack& track) {
  std::optional<Bytes> edts = Child(trak, Type("edts"));
  if (!edts) return true;
  std::optional<Bytes> elst = Child(*edts, Type("elst"));
  if (!elst) return true;
  const std::uint32_t version = elst->U8();
  elst->Skip(3);
  if (elst->U32() != 1) return false;
  elst->Skip(version == 1 ? 8 : 4);  // the edit's length in the movie's time scale
  const std::int64_t mediaTime =
      version == 1 ? std::int64_t(elst->U64()) : std::int64_t(std::int32_t(elst->U32()));
  const std::uint32_t rate = elst->U32();
  if (elst->bad || rate != 0x00010000) return false;
  std::int64_t firstShown = std::numeric_limits<std::int64_t>::max();
  for (const Mp4Sample& s : track.samples) firstShown = std::min(firstShown, s.pts);
  return mediaTime == 0 || mediaTime == firstShown;
}

// [SECTION] The movie and the file

std::optional<Mp4PictureTrack> ReadMovie(Bytes moov) {
  if (Child(moov, Type("mvex"))) return std::nullopt;  // fragmented: samples outside the index
  Mp4PictureTrack track;
  if (std::optional<Bytes> mvhd = Child(moov, Type("mvhd"))) {
    const std::uint32_t version = mvhd->U8();
    mvhd->Skip(3 + (version == 1 ? 16 : 8));
    const std::uint32_t timescale = mvhd->U32();
    const std::uint64_t duration = version == 1 ? mvhd->U64() : mvhd->U32();
    if (!mvhd->bad && timescale > 0 && duration != std::numeric_limits<std::uint64_t>::max() &&
        !(version == 0 && duration == 0xffffffffu))
      track.movieSeconds = double(duration) / timescale;
  }
  bool found = false;
  std::uint32_t type = 0;
  Bytes trak;
  Bytes walk = moov;
  while (NextBox(walk, type, trak)) {
    if (type != Type("trak")) continue;
    std::optional<Bytes> mdia = Child(trak, Type("mdia"));
    if (!mdia) continue;
    std::optional<Bytes> hdlr = Child(*mdia, Type("hdlr"));
    if (!hdlr) continue;
    hdlr->Skip(8);
    if (hdlr->U32() != Type("vide")) continue;
    if (found) return std::nullopt;  // several picture tracks: libavformat picks
    found = true;
    std::optional<Bytes> mdhd = Child(*mdia, Type("mdhd"));
    if (!mdhd) return std::nullopt;
    const std::uint32_t version = mdhd->U8();
    mdhd->Skip(3 + (version == 1 ? 16 : 8));
    track.timescale = mdhd->U32();
    if (mdhd->bad || track.timescale == 0 || track.timescale > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    std::optional<Bytes> minf = Child(*mdia, Type("minf"));
    std::optional<Bytes> stbl = minf ? Child(*minf, Type("stbl")) : std::nullopt;
    std::optional<Bytes> stsd = stbl ? Child(*stbl, Type("stsd")) : std::nullopt;
    if (!stsd || !ReadDescription(*stsd, track) || !ReadSamples(*stbl, track)) return std::nullopt;
    if (!EditsOnlyMoveToTheStart(trak, track)) return std::nullopt;
  }
  if (walk.bad || !found || track.width <= 0 || track.height <= 0) return std::nullopt;
  return track;
}

}  // namespace

std::optional<Mp4PictureTrack> ReadMp4PictureTrack(std::FILE* file, std::uint64_t fileSize) {
  // The top-level boxes, from their headers: the movie box is read whole, the pictures
  // (mdat) are passed over.
  std::uint64_t at = 0;
  std::vector<std::uint8_t> header, movie;
  bool first = true;
  for (int boxes = 0; at + 8 <= fileSize; ++boxes) {
    if (boxes == kMaxTopLevelBoxes) return std::nullopt;
    if (!ReadAt(file, at, 8, header)) return std::nullopt;
    Bytes h{header.data(), header.size()};
    std::uint64_t size = h.U32();
    const std::uint32_t type = h.U32();
    std::uint64_t headerBytes = 8;
    if (first) {
      // What an MP4/MOV file starts with; anything else is another container.
      static constexpr std::uint32_t kStarts[] = {Type("ftyp"), Type("moov"), Type("mdat"), Type("free"),
                                                  Type("skip"), Type("wide"), Type("pnot")};
      if (std::find(std::begin(kStarts), std::end(kStarts), type) == std::end(kStarts)) return std::nullopt;
      first = false;
    }
    if (size == 1) {
      if (!ReadAt(file, at + 8, 8, header)) return std::nullopt;
      Bytes large{header.data(), header.size()};
      size = large.U64();
      headerBytes = 16;
    } else if (size == 0) {
      size = fileSize - at;
    }
    if (size < headerBytes || size > fileSize - at) {
      // A box running past the end: a download cut short in its pictures is still read
      // from its index, if that came first.
      if (type == Type("mdat") && !movie.empty()) break;
      return std::nullopt;
    }
    if (type == Type("moov")) {
      if (!movie.empty() || size - headerBytes > kMaxMovieBox) return std::nullopt;
      if (!ReadAt(file, at + headerBytes, std::size_t(size - headerBytes), movie)) return std::nullopt;
      if (movie.empty()) return std::nullopt;
    }
    at += size;
  }
  if (movie.empty()) return std::nullopt;
  return ReadMovie(Bytes{movie.data(), movie.size()});
}

}  // namespace engine
