#pragma once
// Mp4Reader: the picture track of an MP4/MOV file (ISO base media boxes) read from its
// index, so that playing one needs FFmpeg's codec library only and not libavformat with
// the some forty libraries Debian's build brings with it (network protocols, TLS, XML,
// ...). It takes only files it understands whole: one picture track of H.264, HEVC or
// MPEG-4 Part 2 with one sample description, its samples indexed in the file's movie box
// (not fragmented), an edit list that at most moves the pictures to the start. Anything
// else is left to libavformat (`ReadMp4PictureTrack` answers nothing), which then opens
// or refuses the file as before. The file comes from servers: every size and count in it
// is checked against the bytes it stands in, and the index is bounded.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Mp4Sample {
  std::uint64_t offset = 0;  // in the file
  std::uint32_t size = 0;
  std::int64_t dts = 0;  // decoding time, in the track's time scale
  std::int64_t pts = 0;  // presentation time
  std::uint32_t duration = 0;
  bool key = false;  // a picture decoding can start at
};

struct Mp4PictureTrack {
  enum class Codec { H264, Hevc, Mpeg4 };
  Codec codec = Codec::H264;
  int width = 0, height = 0;  // of the sample description
  std::uint32_t timescale = 0;  // units of the sample times per second
  std::int64_t duration = 0;    // the samples' lengths summed, in the time scale
  double movieSeconds = 0;      // the movie's length from its header (0: not given)
  // The decoder's configuration: the avcC or hvcC record, or MPEG-4's decoder-specific
  // information.
  std::vector<std::uint8_t> config;
  std::vector<Mp4Sample> samples;  // in decoding order
};

// At most this many samples are indexed (about two hours at 30 frames a second; 40 bytes
// each); a longer track is left to libavformat.
inline constexpr std::size_t kMp4MaxSamples = 200000;

// Reads the picture track's index of the open file of `fileSize` bytes; nothing when the
// file is not an MP4/MOV or not one this reader takes (see above). Samples may lie past the
// end of the file (a download cut short): reading them is the caller's check.
std::optional<Mp4PictureTrack> ReadMp4PictureTrack(std::FILE* file, std::uint64_t fileSize);

}  // namespace engine
