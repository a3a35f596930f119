/*
 * Opens FFmpeg's shared libraries at run time and fills tables of function pointers from them.
 * Load() and LoadFormat() each produce either a whole table or an error text, and LoadFfmpeg() and
 * LoadFfmpegFormat() keep that result in a static, so a failure is remembered too and not retried.
 * FfmpegLoaded() asks the dynamic linker instead of these results.
 */
#include "engine/video/Ffmpeg.h"

#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>

#include <optional>

namespace engine {

namespace {

#define ENGINE_FFMPEG_TEXT(x) #x
// The second macro makes the version expand before it is quoted: a major of 59 gives
// "libavutil.so.59", where # applied here would quote the macro's name.
#define ENGINE_FFMPEG_SONAME(lib, major) "lib" lib ".so." ENGINE_FFMPEG_TEXT(major)

template <class Api>
struct Loaded {
  std::optional<Api> api;
  std::string error;
};

// Opens one library (its dependencies come with it) or says why it could not.
void* Open(const char* soname, std::string& error) {
  // Bound at once, so that a library that cannot be linked fails here and not in a call.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("FFmpeg's ") + soname + " cannot be loaded: " + (why ? why : "not found");
  }
  return handle;
}

// Looks each function up in its library; the first one missing is named in `error`.
struct Finder {
  std::string& error;
  bool complete = true;
  template <class Pointer>
  void operator()(void* library, Pointer& pointer, const char* name) {
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    // Later lookups still run after a miss, but `complete` keeps them from replacing the first
    // name.
    if (!pointer && complete) {
      complete = false;
      error = std::string("FFmpeg has no function ") + name;
    }
  }
};

Loaded<FfmpegApi> Load() {
  Loaded<FfmpegApi> out;
  // In the order of their dependencies.
  void* avutil = Open(ENGINE_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), out.error);
  // Each library is tried only if the one before it opened, so `error` holds the first failure and
  // a non-null avcodec means all three are open.
  void* swscale =
      avutil ? Open(ENGINE_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), out.error) : nullptr;
  void* avcodec =
      swscale ? Open(ENGINE_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), out.error) : nullptr;
  if (!avcodec) return out;
  FfmpegApi api;
  // A table with any function missing is dropped whole, leaving `out.api` empty.
  Finder find{out.error};
#define ENGINE_FFMPEG_FIND_AVUTIL(name) find(avutil, api.name, #name);
#define ENGINE_FFMPEG_FIND_AVCODEC(name) find(avcodec, api.name, #name);
#define ENGINE_FFMPEG_FIND_SWSCALE(name) find(swscale, api.name, #name);
  ENGINE_FFMPEG_AVUTIL(ENGINE_FFMPEG_FIND_AVUTIL)
  ENGINE_FFMPEG_AVCODEC(ENGINE_FFMPEG_FIND_AVCODEC)
  ENGINE_FFMPEG_SWSCALE(ENGINE_FFMPEG_FIND_SWSCALE)
#undef ENGINE_FFMPEG_FIND_AVUTIL
#undef ENGINE_FFMPEG_FIND_AVCODEC
#undef ENGINE_FFMPEG_FIND_SWSCALE
  if (find.complete) out.api = api;
  return out;
}

Loaded<FfmpegFormatApi> LoadFormat() {
  Loaded<FfmpegFormatApi> out;
  if (!LoadFfmpeg(&out.error)) return out;
  void* avformat = Open(ENGINE_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), out.error);
  if (!avformat) return out;
  FfmpegFormatApi api;
  Finder find{out.error};
#define ENGINE_FFMPEG_FIND_AVFORMAT(name) find(avformat, api.name, #name);
  ENGINE_FFMPEG_AVFORMAT(ENGINE_FFMPEG_FIND_AVFORMAT)
#undef ENGINE_FFMPEG_FIND_AVFORMAT
  if (find.complete) out.api = api;
  return out;
}

}  // namespace

const FfmpegApi* LoadFfmpeg(std::string* error) {
  static const Loaded<FfmpegApi> loaded = Load();
  if (!loaded.api && error) *error = loaded.error;
  return loaded.api ? &*loaded.api : nullptr;
}

const FfmpegFormatApi* LoadFfmpegFormat(std::string* error) {
  static const Loaded<FfmpegFormatApi> loaded = LoadFormat();
  if (!loaded.api && error) *error = loaded.error;
  return loaded.api ? &*loaded.api : nullptr;
}

// True if either library is in the process, whoever loaded it; after a failed swscale load avutil
// remains, so this does not imply that LoadFfmpeg() succeeded.
bool FfmpegLoaded() {
  for (const char* soname : {ENGINE_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                             ENGINE_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)}) {
    // With NOLOAD, dlopen only finds a library already present, so asking loads nothing.
    if (void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(handle);  // NOLOAD took a reference of its own
      return true;
    }
  }
  return false;
}

}  // namespace engine
