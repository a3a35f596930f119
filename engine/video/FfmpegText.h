#pragma once
// FFmpeg's text for one of its error codes (av_err2str is a C macro C++ cannot use).
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace engine {

inline std::string FfmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "FFmpeg error " + std::to_string(code);
  return text;
}

}  // namespace engine
