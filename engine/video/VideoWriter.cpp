/*
 * Encodes RGBA pictures into a video file through FFmpeg. Create builds the container, encoder and
 * scaler and writes the header; WriteFrame converts a picture to YUV 4:2:0 and hands it to the
 * encoder; Finish flushes the encoder, writes the trailer and closes the file. Packets reach the
 * file through Drain, which runs after every frame and once more in Finish. One frame and one
 * packet are reused throughout. Destroying a writer without Finish frees everything but writes no
 * trailer.
 */
#include "engine/video/VideoWriter.h"

#include <string>
#include <utility>

#include "engine/video/Ffmpeg.h"

namespace engine {

struct VideoWriter::Impl {
  std::string file;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool finished = false;

  ~Impl() {
    // Closed before the format context that holds pb is freed; after a successful Finish pb is
    // already null.
    if (format && format->pb) FfmpegFormat().avio_closep(&format->pb);
    FfmpegFormat().avformat_free_context(format);
    Ffmpeg().sws_freeContext(scaler);
    Ffmpeg().av_frame_free(&frame);
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().avcodec_free_context(&codec);
  }

  Error Fail(const std::string& what, int code) const {
    return Error{"Video " + file + ": " + what + " (" + FfmpegErrorText(code) + ")", {}};
  }

  // Writes every packet the encoder has ready.
  Status Drain() {
    for (;;) {
      int r = Ffmpeg().avcodec_receive_packet(codec, packet);
      // Neither is a failure: EAGAIN means the encoder wants another frame first, EOF that it is
      // fully flushed.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return Fail("could not be encoded", r);
      // The muxer may have replaced the stream's time base when the header was written, so times
      // are converted here: at 30 frames a second and a stream base of 1/15360, frame 1 becomes
      // 512.
      Ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      // Without it the last frame has no length and a 2 s video reads as 1.967 s.
      packet->duration = Ffmpeg().av_rescale_q(1, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = FfmpegFormat().av_interleaved_write_frame(format, packet);
      if (r < 0) return Fail("could not be written", r);
    }
  }
};

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoWriter::~VideoWriter() = default;

bool VideoWriter::HasH264() {
  return LoadFfmpeg() && Ffmpeg().avcodec_find_encoder_by_name("libx264") != nullptr;
}

Result<std::unique_ptr<VideoWriter>> VideoWriter::Create(const std::filesystem::path& file, VideoWriterDef def) {
  std::string missing;
  if (!LoadFfmpegFormat(&missing))
    return Error{"Video " + file.string() + ": cannot be written (" + missing + ")", {}};
  // Owns each FFmpeg object from here on, so every early return below frees what exists so far;
  // the free functions accept the members still null.
  auto impl = std::make_unique<Impl>();
  Impl& w = *impl;
  w.file = file.string();
  // 4:2:0 chroma planes have half the width and height, so 1280x720 passes and 1281x720 is
  // refused.
  if (def.width <= 0 || def.height <= 0 || def.width % 2 || def.height % 2 || def.framesPerSecond <= 0)
    return Error{"Video " + w.file + ": " + std::to_string(def.width) + "x" + std::to_string(def.height) + " at " +
                     std::to_string(def.framesPerSecond) + " frames a second cannot be encoded (even sizes only)",
                 {}};
  Ffmpeg().av_log_set_level(AV_LOG_FATAL);  // libx264 reports its settings on every file otherwise
  int r = FfmpegFormat().avformat_alloc_output_context2(&w.format, nullptr, nullptr, w.file.c_str());
  if (r < 0 || !w.format) return w.Fail("has no container this FFmpeg can write", r);

  const AVCodec* encoder =
      def.codec == VideoCodec::H264 ? Ffmpeg().avcodec_find_encoder_by_name("libx264") : nullptr;
  VideoCodec codec = VideoCodec::H264;
  // Reached when MPEG-4 was asked for and also when libx264 is absent; codec_ tells the caller
  // which one was used.
  if (!encoder) {
    encoder = Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    codec = VideoCodec::Mpeg4;
  }
  if (!encoder) return w.Fail("has no encoder", AVERROR_ENCODER_NOT_FOUND);
  w.codec = Ffmpeg().avcodec_alloc_context3(encoder);
  w.frame = Ffmpeg().av_frame_alloc();
  w.packet = Ffmpeg().av_packet_alloc();
  w.stream = FfmpegFormat().avformat_new_stream(w.format, nullptr);
  if (!w.codec || !w.frame || !w.packet || !w.stream) return w.Fail("could not be set up", AVERROR(ENOMEM));
  w.codec->width = def.width;
  w.codec->height = def.height;
  // One tick is one frame, so a frame's number is its time: at 30 a second, frame 45 starts at 1.5
  // s.
  w.codec->time_base = AVRational{1, def.framesPerSecond};
  w.codec->framerate = AVRational{def.framesPerSecond, 1};
  w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  w.codec->gop_size = def.framesPerSecond;
  if (def.bitRate > 0) {
    w.codec->bit_rate = def.bitRate;
  } else if (codec == VideoCodec::Mpeg4) {
    // A fixed quality instead of MPEG-4's default 200 kbit/s, which smears large pictures.
    w.codec->flags |= AV_CODEC_FLAG_QSCALE;
    w.codec->global_quality = FF_QP2LAMBDA * 3;
  }
  if (codec == VideoCodec::H264) Ffmpeg().av_opt_set(w.codec->priv_data, "preset", "veryfast", 0);
  // Such containers keep the codec headers once, in the file's header. The flag has to be set
  // before the encoder opens, which is when those headers are made.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = Ffmpeg().avcodec_open2(w.codec, encoder, nullptr);
  if (r < 0) return w.Fail("could not open the encoder", r);
  r = Ffmpeg().avcodec_parameters_from_context(w.stream->codecpar, w.codec);
  if (r < 0) return w.Fail("could not be set up", r);
  w.stream->time_base = w.codec->time_base;

  w.frame->format = w.codec->pix_fmt;
  w.frame->width = def.width;
  w.frame->height = def.height;
  r = Ffmpeg().av_frame_get_buffer(w.frame, 0);
  if (r < 0) return w.Fail("could not be set up", r);
  w.scaler = Ffmpeg().sws_getContext(def.width, def.height, AV_PIX_FMT_RGBA, def.width, def.height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!w.scaler) return w.Fail("could not be set up", AVERROR(EINVAL));

  // The explicit protocol keeps a name with a colon in it from being read as another protocol.
  const std::string address = "file:" + w.file;
  r = FfmpegFormat().avio_open(&w.format->pb, address.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return w.Fail("could not be created", r);
  AVDictionary* options = nullptr;
  if (def.indexFirst) Ffmpeg().av_dict_set(&options, "movflags", "+faststart", 0);
  r = FfmpegFormat().avformat_write_header(w.format, &options);
  // The muxer leaves options it did not recognise in the dictionary, so it is freed before the
  // result is checked.
  Ffmpeg().av_dict_free(&options);
  if (r < 0) return w.Fail("could not be started", r);

  auto writer = std::unique_ptr<VideoWriter>(new VideoWriter(std::move(impl)));
  writer->codec_ = codec;
  return writer;
}

Status VideoWriter::WriteFrame(const std::uint8_t* rgba, int stride) {
  Impl& w = *impl_;
  if (w.finished) return Error{"Video " + w.file + ": a frame after Finish", {}};
  // The encoder may still hold the previous picture's buffer; this gives the frame a fresh one
  // then, instead of overwriting a queued picture.
  int r = Ffmpeg().av_frame_make_writable(w.frame);
  if (r < 0) return w.Fail("could not take a frame", r);
  const std::uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
  const int srcStride[4] = {stride, 0, 0, 0};
  Ffmpeg().sws_scale(w.scaler, src, srcStride, 0, w.codec->height, w.frame->data, w.frame->linesize);
  w.frame->pts = frames_;
  r = Ffmpeg().avcodec_send_frame(w.codec, w.frame);
  if (r < 0) return w.Fail("could not be encoded", r);
  // Counted only once the encoder has accepted the frame, so a refused one leaves no gap in the
  // times.
  ++frames_;
  return w.Drain();
}

Status VideoWriter::Finish() {
  Impl& w = *impl_;
  if (w.finished) return {};
  // A null frame starts the flush: Drain then writes the pictures the encoder held back, which
  // must precede the trailer.
  int r = Ffmpeg().avcodec_send_frame(w.codec, nullptr);
  if (r < 0) return w.Fail("could not be encoded", r);
  if (Status drained = w.Drain(); !drained) return drained;
  w.finished = true;
  r = FfmpegFormat().av_write_trailer(w.format);
  if (r < 0) return w.Fail("could not be finished", r);
  r = FfmpegFormat().avio_closep(&w.format->pb);
  if (r < 0) return w.Fail("could not be closed", r);
  return {};
}

}  // namespace engine
