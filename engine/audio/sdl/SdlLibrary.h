#pragma once
// SDL2, loaded when a window or an SDL audio output is first opened instead of linked,
// so that a program that never opens one (a headless run) never maps SDL and the forty
// libraries behind it (X11, Wayland, PulseAudio, ALSA, D-Bus, ...). Only SDL's headers are
// used at build time; calls go through the table: Sdl().SDL_CreateWindow(...).
#include <SDL.h>

#include <string>

namespace engine {

#define ENGINE_SDL_FUNCTIONS(X)                                                                                   \
  X(SDL_GetError) X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_CreateWindow)                    \
  X(SDL_DestroyWindow) X(SDL_GetWindowFlags) X(SDL_GetWindowSize) X(SDL_SetWindowSize) X(SDL_SetWindowGrab)        \
  X(SDL_ShowCursor) X(SDL_PollEvent) X(SDL_GetCurrentVideoDriver) X(SDL_GL_SetAttribute) X(SDL_GL_GetAttribute)   \
  X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext) X(SDL_GL_MakeCurrent) X(SDL_GL_SetSwapInterval)                 \
  X(SDL_GL_SwapWindow) X(SDL_GL_GetDrawableSize) X(SDL_GL_GetProcAddress) X(SDL_OpenAudioDevice)                  \
  X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice)                                                                \
  X(SDL_GetCurrentAudioDriver)

struct SdlApi {
#define ENGINE_SDL_POINTER(name) decltype(&::name) name = nullptr;
  ENGINE_SDL_FUNCTIONS(ENGINE_SDL_POINTER)
#undef ENGINE_SDL_POINTER
};

// Loads SDL once per process (it stays loaded); null, with the reason in `error`, when
// libSDL2 cannot be loaded or lacks one of the functions.
const SdlApi* LoadSdl(std::string* error = nullptr);
// The loaded SDL: only once LoadSdl has succeeded.
const SdlApi& Sdl();

}  // namespace engine
