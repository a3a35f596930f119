/*
 * Encodes small videos into a temporary folder and checks that the MP4 reader builds the right
 * picture track from them, or declines. One test takes libavformat as the reference and compares
 * the samples with its packets one by one; the others feed in foreign, truncated or altered files,
 * where no track is a valid answer, and play whole videos through the decoder. The last test needs
 * a process in which libavformat has not been loaded yet, so it skips itself when an earlier test
 * has already brought the library in.
 */
#include "engine/video/Mp4Reader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Harness.h"
#include "engine/video/Ffmpeg.h"
#include "engine/video/VideoDecoder.h"
#include "tests/support/TestMedia.h"

using engine::Mp4PictureTrack;
using engine::Mp4Sample;
using testsupport::Rgba;
using testsupport::TestVideoDef;

namespace {

const Rgba kGrey{90, 90, 90}, kYellow{240, 230, 20};

struct File {
  explicit File(const std::filesystem::path& path) : f(std::fopen(path.c_str(), "rb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
  std::FILE* f;
};

// Gives nullopt both when the file can't be opened and when the reader declines it. The open check
// comes first because file_size throws for a missing path.
std::optional<Mp4PictureTrack> ReadTrack(const std::filesystem::path& path) {
  File file(path);
  if (!file.f) return std::nullopt;
  return engine::ReadMp4PictureTrack(file.f, std::filesystem::file_size(path));
}

// The stream buffer iterators take raw bytes, so whitespace is kept; a file that can't be opened
// gives an empty vector.
std::vector<std::uint8_t> Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The picture stream's packets as libavformat reads them.
struct Packet {
  std::vector<std::uint8_t> data;
  std::int64_t pts, dts, duration;
  bool key;
};
// Returns an empty list when the library can't be loaded or the file can't be opened, and then
// leaves timescale as the caller set it. Without a video stream the list is empty too, but
// timescale becomes 0.
std::vector<Packet> FfmpegPackets(const std::filesystem::path& path, int& timescale) {
  std::vector<Packet> out;
  if (!engine::LoadFfmpegFormat()) return out;
  const engine::FfmpegFormatApi& f = engine::FfmpegFormat();
  AVFormatContext* format = nullptr;
  if (f.avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  const int stream = f.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  timescale = stream >= 0 ? format->streams[stream]->time_base.den : 0;
  AVPacket* packet = engine::Ffmpeg().av_packet_alloc();
  while (stream >= 0 && f.av_read_frame(format, packet) >= 0) {
    // The bytes are copied because the unref below gives up the packet's buffer before the next
    // read. Packets of other streams are dropped but still need that unref.
    if (packet->stream_index == stream)
      out.push_back({std::vector<std::uint8_t>(packet->data, packet->data + packet->size), packet->pts, packet->dts,
                     packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    engine::Ffmpeg().av_packet_unref(packet);
  }
  engine::Ffmpeg().av_packet_free(&packet);
  f.avformat_close_input(&format);
  return out;
}

class Mp4ReaderTest : public ::testing::Test {
 protected:
  ~Mp4ReaderTest() override { std::filesystem::remove_all(dir); }
  std::filesystem::path Write(const std::string& name, const TestVideoDef& def) {
    const std::filesystem::path file = dir / name;
    engine::Status wrote = testsupport::WriteMovingBarVideo(file, def, kGrey, kYellow);
    // A non-fatal check, since gtest's ASSERT macros work only in functions returning void. The
    // path is returned even after a failed write.
    EXPECT_TRUE(wrote) << wrote.error().message;
    return file;
  }
  std::filesystem::path dir = engine::MakeTempFolder("mp4-reader-");
};

TEST_F(Mp4ReaderTest, TheIndexGivesThePacketsLibavformatReads) {
  struct Case {
    const char* name;
    TestVideoDef def;
    Mp4PictureTrack::Codec codec;
  };
  const Case cases[] = {
      {"h264, reordered pictures", {.width = 96, .height = 64, .frames = 40}, Mp4PictureTrack::Codec::H264},
      {"h264, index first", {.width = 64, .height = 48, .frames = 25, .indexFirst = true},
       Mp4PictureTrack::Codec::H264},
      {"mpeg4", {.width = 80, .height = 60, .framesPerSecond = 25, .frames = 30, .codec = engine::VideoCodec::Mpeg4},
       Mp4PictureTrack::Codec::Mpeg4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write(std::string(c.name) + ".mp4", c.def);
    std::optional<Mp4PictureTrack> track = ReadTrack(file);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->codec, c.codec);
    EXPECT_EQ(track->width, c.def.width);
    EXPECT_EQ(track->height, c.def.height);
    // Compared in seconds, as the track counts in its own timescale: the mpeg4 case has 30 frames
    // at 25 per second, so 1.2 s, give or take a millisecond.
    EXPECT_NEAR(double(track->duration) / track->timescale, double(c.def.frames) / c.def.framesPerSecond, 1e-3);
    EXPECT_NEAR(track->movieSeconds, double(c.def.frames) / c.def.framesPerSecond, 1e-2);
    EXPECT_FALSE(track->config.empty() && c.codec == Mp4PictureTrack::Codec::H264) << "the avcC record";

    int timescale = 0;
    const std::vector<Packet> expected = FfmpegPackets(file, timescale);
    // Fatal, because the code below indexes both lists by the same i and reads element 0. An empty
    // list from FfmpegPackets stops here.
    ASSERT_EQ(track->samples.size(), expected.size());
    ASSERT_EQ(track->samples.size(), std::size_t(c.def.frames));
    EXPECT_EQ(int(track->timescale), timescale);
    const std::vector<std::uint8_t> bytes = Contents(file);
    // libavformat moves every time by the edit list's start; the differences stay.
    const std::int64_t ptsShift = expected[0].pts - track->samples[0].pts;
    // Taken from the first sample, so sample 0 matches by construction and the later ones prove
    // the spacing. If libavformat starts at -512 and the reader at 0, the shift is -512 and must
    // hold to the end.
    const std::int64_t dtsShift = expected[0].dts - track->samples[0].dts;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("sample " + std::to_string(i));
      const Mp4Sample& s = track->samples[i];
      // Must stop the test on failure: the iterators below would otherwise run past the end of
      // bytes.
      ASSERT_LE(s.offset + s.size, bytes.size());
      EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(s.offset),
                                          bytes.begin() + std::ptrdiff_t(s.offset + s.size)),
                expected[i].data);
      EXPECT_EQ(s.pts + ptsShift, expected[i].pts);
      EXPECT_EQ(s.dts + dtsShift, expected[i].dts);
      EXPECT_EQ(s.duration, expected[i].duration);
      EXPECT_EQ(s.key, expected[i].key);
    }
  }
}

TEST_F(Mp4ReaderTest, OtherFilesAreLeftToLibavformat) {
  const auto mp4 = Write("bar.mp4", {.frames = 10});
  const std::vector<std::uint8_t> bytes = Contents(mp4);
  auto written = [&](const std::string& name, const std::vector<std::uint8_t>& data) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
  };
  const auto mkv = Write("bar.mkv", {.frames = 10});
  EXPECT_FALSE(ReadTrack(mkv)) << "Matroska";
  {
    // libavformat plays what the reader leaves.
    auto decoder = engine::VideoDecoder::Open(mkv);
    ASSERT_TRUE(decoder) << decoder.error().message;
    // Starts at 1, so Next has to deliver nine more pictures to reach 10.
    int frames = 1;
    while (*(*decoder)->Next()) ++frames;
    EXPECT_EQ(frames, 10);
    EXPECT_EQ((*decoder)->info().width, 64);
  }
  EXPECT_FALSE(ReadTrack(written("empty.mp4", {})));
  EXPECT_FALSE(ReadTrack(written("text.mp4", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'})));
  // The index cut off: nothing to read the samples from.
  std::vector<std::uint8_t> cut = bytes;
  cut.resize(bytes.size() - 40);
  EXPECT_FALSE(ReadTrack(written("cut-index.mp4", cut))) << "the index comes last in this file";
}

TEST_F(Mp4ReaderTest, DamagedIndexesAreReadSafelyOrLeftAlone) {
  // Every byte of a small file's index set to values that break sizes and counts, and the
  // file cut at every length: the reader must neither read out of bounds nor give a track
  // whose samples it did not check against the tables.
  const auto file = Write("small.mp4", {.width = 32, .height = 32, .frames = 6, .indexFirst = true});
  const std::vector<std::uint8_t> bytes = Contents(file);
  std::optional<Mp4PictureTrack> whole = ReadTrack(file);
  // Proves that the undamaged file is accepted; otherwise check could return early each time and
  // the test would show nothing.
  ASSERT_TRUE(whole);
  const std::filesystem::path damaged = dir / "damaged.mp4";
  auto check = [&](const std::vector<std::uint8_t>& data) {
    // The stream is a temporary, destroyed at the end of this statement, so the data is flushed
    // and the file closed before ReadTrack opens it.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    std::optional<Mp4PictureTrack> track = ReadTrack(damaged);
    if (!track) return;
    EXPECT_GT(track->timescale, 0u);
    EXPECT_LE(track->samples.size(), engine::kMp4MaxSamples);
    EXPECT_FALSE(track->samples.empty());
  };
  const std::size_t indexEnd = std::min<std::size_t>(bytes.size(), 2048);  // the index comes first
  for (std::size_t i = 0; i < indexEnd; ++i) {
    // Zero, all ones, and the top bit flipped: 0x01 becomes 0x81. In the leading byte of a
    // big-endian size, that flip adds 2 GiB.
    for (std::uint8_t value : {std::uint8_t(0), std::uint8_t(0xff), std::uint8_t(bytes[i] ^ 0x80)}) {
      std::vector<std::uint8_t> changed = bytes;
      changed[i] = value;
      check(changed);
    }
  }
  // Starts with an empty file and grows by three bytes a step.
  for (std::size_t length = 0; length < bytes.size(); length += 3)
    check(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
}

TEST_F(Mp4ReaderTest, AnMp4PlaysWithoutLibavformat) {
  const char* soname = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  // RTLD_NOLOAD returns a handle only if the library is already resident, without loading it. A
  // handle still counts as a reference, hence the dlclose.
  if (void* loaded = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(loaded);
    // ctest runs every case in a process of its own, where nothing loaded it before.
    GTEST_SKIP() << "an earlier case in this process loaded libavformat";
  }
  const auto file = dir / "bar.mp4";
  {
    // Written before, in a child, so that this process never loads the container library.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, so it neither flushes stdio buffers copied from the parent nor
    // goes on into gtest, where it would remove the shared folder.
    if (child == 0) _exit(testsupport::WriteMovingBarVideo(file, {.frames = 8}, kGrey, kYellow) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails on
    // the first half.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto decoder = engine::VideoDecoder::Open(file);
  ASSERT_TRUE(decoder) << decoder.error().message;
  int frames = 1;
  while (*(*decoder)->Next()) ++frames;
  EXPECT_EQ(frames, 8);
  // Asked after the whole video has been decoded, so a load at any point of opening or playing
  // would show up, provided the library stayed resident.
  void* avformat = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(avformat, nullptr) << "libavformat was loaded";
  if (avformat) dlclose(avformat);
}

}  // namespace
