#include "engine/audio/sdl/SdlLibrary.h"

#include <dlfcn.h>

#include <cassert>
#include <optional>

namespace engine {

namespace {

struct Loaded {
  std::optional<SdlApi> api;
  std::string error;
};

Loaded Load() {
  Loaded out;
  // Bound at once, so that a library that cannot be linked fails here and not in a call;
  // global, as SDL's own plug-ins (video and audio drivers it opens) expect.
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    const char* why = dlerror();
    out.error = std::string("libSDL2-2.0.so.0 cannot be loaded: ") + (why ? why : "not found");
    return out;
  }
  SdlApi api;
#define ENGINE_SDL_FIND(name)                                                              \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name));                  \
  if (!api.name) {                                                                         \
    out.error = "SDL has no function " #name;                                              \
    return out;                                                                            \
  }
  ENGINE_SDL_FUNCTIONS(ENGINE_SDL_FIND)
#undef ENGINE_SDL_FIND
  out.api = api;
  return out;
}

const Loaded& Library() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

const SdlApi* LoadSdl(std::string* error) {
  const Loaded& loaded = Library();
  if (!loaded.api && error) *error = loaded.error;
  return loaded.api ? &*loaded.api : nullptr;
}

const SdlApi& Sdl() {
  const SdlApi* api = LoadSdl();
  assert(api && "Sdl() before LoadSdl() succeeded");
  return *api;
}

}  // namespace engine
