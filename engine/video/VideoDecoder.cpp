#include "engine/video/VideoDecoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/core/Resources.h"
#include "engine/video/Ffmpeg.h"
#include "engine/video/Mp4Reader.h"

namespace engine {

namespace {

// The containers a video file may be in. Playlists and concatenations (hls, concat,
// ...) are left out: they name further files or addresses to open.
constexpr const char* kAllowedContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi";

// How much earlier than the index says the pictures may end (rounding, edit lists).
constexpr double kShortfallAllowed = 0.25;

// Whether the container's header already gave every picture stream its codec, size and
// timing, so that nothing need be probed.
bool IndexDescribesStreams(const AVFormatContext* format) {
  if (!format->iformat || std::string_view(format->iformat->name).find("mp4") == std::string_view::npos) return false;
  bool picture = false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* s = format->streams[i];
    const AVCodecParameters* p = s->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0 || s->time_base.num <= 0 ||
        s->avg_frame_rate.num <= 0 || s->duration <= 0)
      return false;
    picture = true;
  }
  return picture;
}

}  // namespace

struct VideoDecoder::Impl {
  std::string file;
  // The file is read by the engine's MP4 reader or by libavformat (other containers).
  std::optional<Mp4PictureTrack> mp4;
  std::FILE* mp4File = nullptr;
  std::uint64_t mp4FileSize = 0;
  std::size_t nextSample = 0;  // the MP4 sample to read next
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* current = nullptr;
  AVFrame* next = nullptr;
  SwsContext* scaler = nullptr;
  SwsContext* yuvScaler = nullptr;
  std::vector<std::uint8_t> padded;  // rows the scalers write past the end of (ScaleIntoTightRows)
  int stream = -1;
  double timeBase = 0;
  std::int64_t startStamp = AV_NOPTS_VALUE;  // the stream's first timestamp
  double frameSeconds = 0;
  double pictureLength = 0;  // the picture stream's length as the index gives it (0: not given)
  double nextStart = 0, nextEnd = 0;
  double currentStart = 0, currentEnd = 0;
  bool demuxerEnded = false;  // the null packet has been sent
  bool decoderEnded = false;  // and every frame received

  ~Impl() {
    Ffmpeg().sws_freeContext(scaler);
    Ffmpeg().sws_freeContext(yuvScaler);
    Ffmpeg().av_frame_free(&current);
    Ffmpeg().av_frame_free(&next);
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().avcodec_free_context(&codec);
    if (format) FfmpegFormat().avformat_close_input(&format);
    if (mp4File) std::fclose(mp4File);
  }

  // The next packet of the file into `packet` (of the picture stream when read by the MP4
  // reader): 0, AVERROR_EOF after the last, or FFmpeg's error.
  int ReadPacket() {
    if (!mp4) return FfmpegFormat().av_read_frame(format, packet);
    if (nextSample >= mp4->samples.size()) return AVERROR_EOF;
    const Mp4Sample& sample = mp4->samples[nextSample++];
    // A sample past the end of the file: the download stopped there.
    if (sample.offset > mp4FileSize || sample.size > mp4FileSize - sample.offset) return AVERROR_EOF;
    if (sample.size > std::uint32_t(std::numeric_limits<int>::max()) - AV_INPUT_BUFFER_PADDING_SIZE)
      return AVERROR_INVALIDDATA;
    int r = Ffmpeg().av_new_packet(packet, int(sample.size));
    if (r < 0) return r;
    if (fseeko(mp4File, off_t(sample.offset), SEEK_SET) != 0 ||
        std::fread(packet->data, 1, sample.size, mp4File) != sample.size) {
      Ffmpeg().av_packet_unref(packet);
      return AVERROR_EOF;
    }
    packet->pts = sample.pts;
    packet->dts = sample.dts;
    packet->duration = sample.duration;
    packet->flags = sample.key ? AV_PKT_FLAG_KEY : 0;
    packet->stream_index = stream;
    return 0;
  }

  Error Fail(const std::string& what) const { return Error{"Video " + file + ": " + what, {}}; }
  Error Fail(const std::string& what, int code) const { return Fail(what + " (" + FfmpegErrorText(code) + ")"); }

  // Decodes the next frame into `next`; false once the decoder has given its last.
  Result<bool> ReceiveNext() {
    while (!decoderEnded) {
      int r = Ffmpeg().avcodec_receive_frame(codec, next);
      if (r == 0) {
        StampNext();
        return true;
      }
      if (r == AVERROR_EOF) {
        decoderEnded = true;
        break;
      }
      if (r != AVERROR(EAGAIN)) return Fail("could not be decoded", r);
      if (demuxerEnded) {  // drained already: a decoder that still wants input has no more
        decoderEnded = true;
        break;
      }
      // The decoder wants input. At the end of the file a null packet drains the
      // frames it still holds (B-frames come out after their successors' packets).
      r = ReadPacket();
      if (r == AVERROR_EOF) {
        Ffmpeg().avcodec_send_packet(codec, nullptr);
        demuxerEnded = true;
        continue;
      }
      if (r < 0) return Fail("could not be read", r);
      if (packet->stream_index == stream) {
        r = Ffmpeg().avcodec_send_packet(codec, packet);
        // A damaged packet is passed over as players do; the next key frame recovers.
        if (r < 0 && r != AVERROR_INVALIDDATA) {
          Ffmpeg().av_packet_unref(packet);
          return Fail("could not be decoded", r);
        }
      }
      Ffmpeg().av_packet_unref(packet);
    }
    return false;
  }

  void StampNext() {
    std::int64_t stamp = next->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
      nextStart = nextEnd;  // no time of its own: it follows the previous frame
    } else {
      if (startStamp == AV_NOPTS_VALUE) startStamp = stamp;
      nextStart = std::max(0.0, double(stamp - startStamp) * timeBase);
    }
    const double length = next->pkt_duration > 0 ? double(next->pkt_duration) * timeBase : frameSeconds;
    nextEnd = nextStart + length;
  }

  void TakeNext() {
    std::swap(current, next);
    Ffmpeg().av_frame_unref(next);
    currentStart = nextStart;
    currentEnd = nextEnd;
  }

  // The first frame of the video becomes the current one.
  Status TakeFirst() {
    Result<bool> got = ReceiveNext();
    if (!got) return got.error();
    if (!*got) return Fail("has no picture that can be decoded");
    TakeNext();
    currentStart = 0;  // shown from the start, whatever its stamp says
    return {};
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& file) {
  std::string missing;
  if (!LoadFfmpeg(&missing))
    return Error{"Video " + file.string() + ": cannot be played (" + missing + ")", {}};
  static std::once_flag quiet;
  // Failures reach the player's error event with their reason; FFmpeg's own lines would
  // only repeat them on stderr.
  std::call_once(quiet, [] { Ffmpeg().av_log_set_level(AV_LOG_FATAL); });

  auto impl = std::make_unique<Impl>();
  Impl& d = *impl;
  d.file = file.string();
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status))
    return Error{"Video " + d.file + ": no such file", std::make_error_code(std::errc::no_such_file_or_directory)};
  // Regular files only, as every file the engine reads: never a FIFO or a device.
  if (!std::filesystem::is_regular_file(status)) return d.Fail("is not a regular file");

  const AVCodec* decoder = nullptr;
  int width = 0, height = 0;
  VideoInfo info;
  int r = 0;
  // MP4/MOV files the engine's reader takes whole are read by it; every other file (other
  // containers, and MP4s it leaves, which libavformat then opens or refuses) by libavformat.
  if ((d.mp4File = std::fopen(d.file.c_str(), "rb"))) {
    struct stat st {};
    if (fstat(fileno(d.mp4File), &st) == 0 && S_ISREG(st.st_mode)) {
      d.mp4FileSize = std::uint64_t(st.st_size);
      d.mp4 = ReadMp4PictureTrack(d.mp4File, d.mp4FileSize);
    }
    if (!d.mp4) {
      std::fclose(d.mp4File);
      d.mp4File = nullptr;
    }
  }
  if (d.mp4) {
    const Mp4PictureTrack& track = *d.mp4;
    const AVCodecID id = track.codec == Mp4PictureTrack::Codec::H264   ? AV_CODEC_ID_H264
                         : track.codec == Mp4PictureTrack::Codec::Hevc ? AV_CODEC_ID_HEVC
                                                                       : AV_CODEC_ID_MPEG4;
    decoder = Ffmpeg().avcodec_find_decoder(id);
    if (!decoder) return d.Fail("has no video picture that can be decoded");
    d.stream = 0;
    width = track.width;
    height = track.height;
    d.timeBase = 1.0 / track.timescale;
    d.frameSeconds = double(track.duration) / double(track.timescale) / double(track.samples.size());
    if (d.frameSeconds <= 0) d.frameSeconds = 1.0 / 30;
    d.pictureLength = double(track.duration) * d.timeBase;
    info.length = track.movieSeconds > 0 ? track.movieSeconds : d.pictureLength;
  } else {
    std::string noFormat;
    if (!LoadFfmpegFormat(&noFormat)) return d.Fail("cannot be played (" + noFormat + ")");
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    Ffmpeg().av_dict_set(&options, "format_whitelist", kAllowedContainers, 0);
    // "file:" keeps a name such as "concat:a|b" or "pipe:0" a plain file name.
    const std::string address = "file:" + d.file;
    r = FfmpegFormat().avformat_open_input(&d.format, address.c_str(), nullptr, &options);
    Ffmpeg().av_dict_free(&options);
    if (r < 0) return d.Fail("is not a video that can be opened", r);
    // An MP4/MOV index describes its streams whole (codec, picture size, timing); other
    // containers are probed by decoding their first packets, with a decoder of FFmpeg's
    // own beside the one opened below.
    if (!IndexDescribesStreams(d.format)) {
      r = FfmpegFormat().avformat_find_stream_info(d.format, nullptr);
      if (r < 0) return d.Fail("is not a video that can be read", r);
    }
    d.stream = FfmpegFormat().av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) return d.Fail("has no video picture that can be decoded", d.stream);
    AVStream* stream = d.format->streams[d.stream];
    width = stream->codecpar->width;
    height = stream->codecpar->height;
    d.timeBase = av_q2d(stream->time_base);
    d.startStamp = stream->start_time;
    const AVRational rate = FfmpegFormat().av_guess_frame_rate(d.format, stream, nullptr);
    d.frameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    if (stream->duration > 0) d.pictureLength = double(stream->duration) * d.timeBase;
    // The container's length: a stream may not know its own.
    if (d.format->duration > 0)
      info.length = double(d.format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
      info.length = double(stream->duration) * d.timeBase;
  }
  // Videos come from servers too: a small file can claim a picture of any size.
  if (width <= 0 || height <= 0 || !IsPictureSizeAllowed(width, height))
    return d.Fail("has a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                  ", not a size a video may have");

  d.codec = Ffmpeg().avcodec_alloc_context3(decoder);
  d.packet = Ffmpeg().av_packet_alloc();
  d.current = Ffmpeg().av_frame_alloc();
  d.next = Ffmpeg().av_frame_alloc();
  if (!d.codec || !d.packet || !d.current || !d.next) return d.Fail("could not be opened: out of memory");
  if (d.mp4) {
    const std::vector<std::uint8_t>& config = d.mp4->config;
    d.codec->width = width;
    d.codec->height = height;
    d.codec->pkt_timebase = AVRational{1, int(std::min<std::uint32_t>(d.mp4->timescale, INT32_MAX))};
    if (!config.empty()) {
      d.codec->extradata = static_cast<std::uint8_t*>(Ffmpeg().av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!d.codec->extradata) return d.Fail("could not be opened: out of memory");
      std::memcpy(d.codec->extradata, config.data(), config.size());
      d.codec->extradata_size = int(config.size());
    }
  } else {
    r = Ffmpeg().avcodec_parameters_to_context(d.codec, d.format->streams[d.stream]->codecpar);
  }
  // The decoder already runs on a thread of its own beside the game (VideoStream). Left
  // to itself FFmpeg starts a thread per core, each holding frames in flight of its own:
  // one thread decodes the small videos the game plays well ahead of their frames.
  d.codec->thread_count = 1;
  if (r >= 0) r = Ffmpeg().avcodec_open2(d.codec, decoder, nullptr);
  if (r < 0) return d.Fail("could not open its decoder", r);

  info.width = width;
  info.height = height;
  info.frameSeconds = d.frameSeconds;
  if (Status first = d.TakeFirst(); !first) return first.error();

  auto decoderObject = std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(impl)));
  decoderObject->info_ = info;
  return decoderObject;
}

Result<bool> VideoDecoder::Next() {
  Impl& d = *impl_;
  Result<bool> got = d.ReceiveNext();
  if (!got) return got.error();
  if (*got) {
    d.TakeNext();
  } else if (d.pictureLength > 0 && d.currentEnd + kShortfallAllowed < d.pictureLength) {
    // The index promised more pictures than the file holds: it was cut short (a
    // download that stopped), which is not the end of the video.
    return d.Fail("is cut short: its pictures end at " + std::to_string(d.currentEnd) + " s of its " +
                  std::to_string(d.pictureLength) + " s");
  }
  return got;
}

double VideoDecoder::currentStart() const { return impl_->currentStart; }
double VideoDecoder::currentEnd() const { return impl_->currentEnd; }

Status VideoDecoder::Rewind() {
  Impl& d = *impl_;
  if (d.mp4) {
    d.nextSample = 0;
  } else {
    const std::int64_t to = d.format->streams[d.stream]->start_time;
    int r = FfmpegFormat().av_seek_frame(d.format, d.stream, to == AV_NOPTS_VALUE ? 0 : to, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return d.Fail("could not go back to its start", r);
  }
  Ffmpeg().avcodec_flush_buffers(d.codec);
  Ffmpeg().av_frame_unref(d.next);
  d.demuxerEnded = d.decoderEnded = false;
  d.nextEnd = 0;
  return d.TakeFirst();
}

namespace {
// sws_scale into planes of tight rows (`rowBytes` bytes each, `rows` of them). swscale
// writes a row in blocks and runs past its end when the row is not a whole number of
// blocks (after a larger frame, even a wide row did): a plane whose rows are not a whole
// number of 64 bytes is written to padded rows in `scratch`, with a spare row after the
// last, and copied out.
void ScaleIntoTightRows(SwsContext* scaler, const std::uint8_t* const src[], const int srcStride[], int srcHeight,
                        std::uint8_t* const dst[4], const int rowBytes[4], const int rows[4], int planes,
                        std::vector<std::uint8_t>& scratch) {
  std::uint8_t* to[4] = {};
  int stride[4] = {};
  std::size_t offset[4] = {}, total = 0;
  for (int p = 0; p < planes; ++p) {
    const bool tight = rowBytes[p] % 64 == 0;
    stride[p] = tight ? rowBytes[p] : (rowBytes[p] + 63) / 64 * 64;
    offset[p] = total;
    if (!tight) total += std::size_t(stride[p]) * std::size_t(rows[p] + 1);
  }
  if (total > 0) scratch.resize(total);
  for (int p = 0; p < planes; ++p) to[p] = stride[p] == rowBytes[p] ? dst[p] : scratch.data() + offset[p];
  Ffmpeg().sws_scale(scaler, src, srcStride, 0, srcHeight, to, stride);
  for (int p = 0; p < planes; ++p) {
    if (to[p] == dst[p]) continue;
    for (int y = 0; y < rows[p]; ++y)
      std::memcpy(dst[p] + std::size_t(rowBytes[p]) * std::size_t(y), to[p] + std::size_t(stride[p]) * std::size_t(y),
                  std::size_t(rowBytes[p]));
  }
}

// The current frame scaled into `dst` in `to`'s layout at the size the stream opened with (a
// stream may change its size midway); `scaler` is kept for the next frame.
void ScaleFrame(const AVFrame* f, int w, int h, AVPixelFormat to, SwsContext*& scaler, std::uint8_t* const dst[4],
                const int rowBytes[4], const int rows[4], int planes, std::vector<std::uint8_t>& scratch) {
  if (!f->data[0]) return;  // no picture (let go of after its conversion)
  scaler = Ffmpeg().sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), w, h, to,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return;
  ScaleIntoTightRows(scaler, f->data, f->linesize, f->height, dst, rowBytes, rows, planes, scratch);
}
}  // namespace

void VideoDecoder::ConvertCurrent(std::uint8_t* rgba) {
  const int w = info_.width, h = info_.height;
  std::uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
  const int rowBytes[4] = {w * 4, 0, 0, 0}, rows[4] = {h, 0, 0, 0};
  ScaleFrame(impl_->current, w, h, AV_PIX_FMT_RGBA, impl_->scaler, dst, rowBytes, rows, 1, impl_->padded);
}

void VideoDecoder::ConvertCurrentToYuv420(std::uint8_t* yuv) { ConvertCurrentToYuv420(yuv, info_.width, info_.height); }

void VideoDecoder::ConvertCurrentToYuv420(std::uint8_t* yuv, int w, int h) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::uint8_t* dst[4] = {yuv, yuv + std::size_t(w) * h, yuv + std::size_t(w) * h + std::size_t(cw) * ch, nullptr};
  const int rowBytes[4] = {w, cw, cw, 0}, rows[4] = {h, ch, ch, 0};
  ScaleFrame(impl_->current, w, h, AV_PIX_FMT_YUV420P, impl_->yuvScaler, dst, rowBytes, rows, 3, impl_->padded);
}

void VideoDecoder::ReleaseCurrentPicture() { Ffmpeg().av_frame_unref(impl_->current); }

std::size_t YuvFrameBytes(int width, int height) {
  const std::size_t cw = std::size_t(width + 1) / 2, ch = std::size_t(height + 1) / 2;
  return std::size_t(width) * height + 2 * cw * ch + kYuvFrameSpareBytes;
}

Yuv420ToRgba::~Yuv420ToRgba() {
  if (scaler_) Ffmpeg().sws_freeContext(scaler_);
}

void Yuv420ToRgba::Convert(const std::uint8_t* yuv, int width, int height, std::uint8_t* rgba) {
  // Only made once a decoder has loaded FFmpeg.
  scaler_ = Ffmpeg().sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGBA,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return;
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  const std::uint8_t* src[4] = {yuv, yuv + std::size_t(width) * height,
                                yuv + std::size_t(width) * height + std::size_t(cw) * ch, nullptr};
  const int srcStride[4] = {width, cw, cw, 0};
  std::uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
  const int rowBytes[4] = {width * 4, 0, 0, 0}, rows[4] = {height, 0, 0, 0};
  ScaleIntoTightRows(scaler_, src, srcStride, height, dst, rowBytes, rows, 1, padded_);
}

}  // namespace engine
