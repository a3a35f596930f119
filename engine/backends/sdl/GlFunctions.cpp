/*
 * Expands one function list twice, into null pointer definitions and into their lookups, so the
 * two cannot drift apart.
 */
#include "engine/backends/sdl/GlFunctions.h"

namespace engine {

#define ENGINE_GL_DEFINE(type, name) type name = nullptr;
ENGINE_GL_FUNCTIONS(ENGINE_GL_DEFINE)
#undef ENGINE_GL_DEFINE

bool LoadGlFunctions(void* (*find)(const char*), std::string& missing) {
  bool complete = true;
// A miss does not end the lookups: every pointer is reassigned, so none is left over from an
// earlier call.
#define ENGINE_GL_FIND(type, name)                                 \
  name = reinterpret_cast<type>(find(#name));                      \
  if (!name && complete) {                                         \
    complete = false;                                              \
    missing = #name;                                               \
  }
  ENGINE_GL_FUNCTIONS(ENGINE_GL_FIND)
#undef ENGINE_GL_FIND
  return complete;
}

}  // namespace engine
