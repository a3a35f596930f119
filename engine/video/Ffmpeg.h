#pragma once
// FFmpeg's libraries, loaded when a video is first opened or written instead of with the
// program: they and the codec libraries they pull in (about 130 shared objects) cost a new
// process tens of milliseconds of loading and linking, which a start-up that shows no video
// need not pay. The libraries are the ones of the major versions these headers describe,
// found the way the dynamic linker finds any library; each function is looked up with the
// type its header declares. libavformat (containers, and with Debian's build some forty
// further libraries: network protocols, TLS, XML, ...) is loaded on its own and only when
// asked for: MP4 files are read by the engine's own reader (Mp4Reader.h).
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace engine {

// X(function) for every FFmpeg function the engine calls, by library.
#define ENGINE_FFMPEG_AVUTIL(X)                                                                      \
  X(av_dict_free)                                                                                    \
  X(av_dict_set) X(av_mallocz) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) \
      X(av_frame_unref) X(av_log_set_level) X(av_opt_set) X(av_rescale_q) X(av_strerror)
#define ENGINE_FFMPEG_AVCODEC(X)                                                                  \
  X(av_packet_alloc)                                                                              \
  X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref) X(avcodec_alloc_context3)          \
      X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(av_new_packet) X(avcodec_flush_buffers)            \
          X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_from_context)             \
              X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet) \
                  X(avcodec_send_frame) X(avcodec_send_packet)
#define ENGINE_FFMPEG_AVFORMAT(X)                                                                            \
  X(av_find_best_stream)                                                                                     \
  X(av_guess_frame_rate) X(av_interleaved_write_frame) X(av_read_frame) X(av_seek_frame) X(av_write_trailer) \
      X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)                 \
          X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header)    \
              X(avio_closep) X(avio_open)
#define ENGINE_FFMPEG_SWSCALE(X) X(sws_freeContext) X(sws_getCachedContext) X(sws_getContext) X(sws_scale)

// The functions, once loaded.
struct FfmpegApi {
#define ENGINE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  ENGINE_FFMPEG_AVUTIL(ENGINE_FFMPEG_POINTER)
  ENGINE_FFMPEG_AVCODEC(ENGINE_FFMPEG_POINTER)
  ENGINE_FFMPEG_SWSCALE(ENGINE_FFMPEG_POINTER)
};

// libavformat's functions, once loaded.
struct FfmpegFormatApi {
  ENGINE_FFMPEG_AVFORMAT(ENGINE_FFMPEG_POINTER)
#undef ENGINE_FFMPEG_POINTER
};

// Loads the libraries on the first call (from any thread; later calls wait for it and
// answer at once). Null when a library or one of its functions is missing; `error` (when
// given) then says which. The libraries stay loaded until the process ends.
const FfmpegApi* LoadFfmpeg(std::string* error = nullptr);

// The loaded functions; only after LoadFfmpeg() succeeded.
inline const FfmpegApi& Ffmpeg() {
  return *LoadFfmpeg();
}

// Loads libavformat on the first call (the other libraries first), as LoadFfmpeg does.
const FfmpegFormatApi* LoadFfmpegFormat(std::string* error = nullptr);
// Only after LoadFfmpegFormat() succeeded.
inline const FfmpegFormatApi& FfmpegFormat() {
  return *LoadFfmpegFormat();
}

// FFmpeg's text for one of its error codes (av_err2str is a C macro C++ cannot use);
// only after LoadFfmpeg() succeeded.
inline std::string FfmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (Ffmpeg().av_strerror(code, text, sizeof text) < 0) return "FFmpeg error " + std::to_string(code);
  return text;
}

}  // namespace engine
