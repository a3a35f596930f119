// The GL device's drawing of particles and trails: the effect batches of a view (one per
// effect material, built by EffectSystem) go into one streamed vertex buffer and are
// drawn with one call each, after the scene's meshes: unlit vertex colours, depth-tested
// against the scene without writing depth, added (glow) or blended (smoke, spray).
#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "engine/backends/sdl/GlDevice.h"
#include "engine/backends/sdl/Shaders.h"

namespace engine {

namespace gl {

inline constexpr const char* kEffectVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kEffectFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
uniform float uSoft;       // 1: round, fading to the edge
uniform float uAdditive;   // 1: the colour is added to the scene
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;         // start, end, on
void main() {
  vec4 c = vColor;
  if (uSoft > 0.5) {
    float d = length(vUv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.25, 1.0, d);
  }
  float dist = length(uCameraPos - vWorld);
  float f = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  // Added light fades out in fog; blended particles take the fog's colour.
  if (uAdditive > 0.5) c.a *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f);
  fragColor = c;
}
)";

}  // namespace gl

namespace {
enum EffectUniform { kFxViewProj, kFxSoft, kFxAdditive, kFxCameraPos, kFxFogColor, kFxFog };
}

bool GlDevice::SetUpEffects() {
  if (!Compile(effect_, gl::kEffectVertex, gl::kEffectFragment, "",
               {"uViewProj", "uSoft", "uAdditive", "uCameraPos", "uFogColor", "uFog"}))
    return false;
  glGenVertexArrays(1, &fxVao_);
  glGenBuffers(1, &fxVbo_);
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  const GLsizei stride = sizeof(EffectVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, color)));
  glBindVertexArray(0);
  return true;  // the constructor resets the state cache after set-up
}

void GlDevice::ReleaseEffects() {
  if (effect_.id) glDeleteProgram(effect_.id);
  glDeleteBuffers(1, &fxVbo_);
  glDeleteVertexArrays(1, &fxVao_);
}

void GlDevice::DrawEffects(const RenderView& view, const Matrix4& viewProj) {
  size_t vertices = 0;
  for (const EffectBatch& b : view.effects) vertices += b.vertices.size();
  if (vertices == 0) return;
  BindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  // A fresh store each view (orphaning), so the driver never waits for the last draw.
  fxVboBytes_ = std::max(fxVboBytes_, vertices * sizeof(EffectVertex));
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fxVboBytes_), nullptr, GL_STREAM_DRAW);
  size_t at = 0;
  for (const EffectBatch& b : view.effects) {
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at * sizeof(EffectVertex)), GLsizeiptr(b.vertices.size_bytes()),
                    b.vertices.data());
    at += b.vertices.size();
  }
  UseProgram(effect_.id);
  glUniformMatrix4fv(effect_.loc[kFxViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
  const RenderSettings& rs = view.settings;
  glUniform3f(effect_.loc[kFxCameraPos], view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
  glUniform3f(effect_.loc[kFxFogColor], rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
  glUniform3f(effect_.loc[kFxFog], rs.fogStartDistance, rs.fogEndDistance, rs.fog ? 1.0f : 0.0f);
  SetDepth(true, false);
  SetCull(false);
  SetBlend(true);
  at = 0;
  bool additiveFunc = false;  // the device keeps the ordinary blend function set
  for (const EffectBatch& b : view.effects) {
    const bool additive = b.material->blend == EffectBlend::Additive;
    if (additive != additiveFunc) {
      additiveFunc = additive;
      if (additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      ++counters_.stateChanges;
    }
    glUniform1f(effect_.loc[kFxSoft], b.material->soft ? 1.0f : 0.0f);
    glUniform1f(effect_.loc[kFxAdditive], additive ? 1.0f : 0.0f);
    DrawArrays(GLint(at), GLsizei(b.vertices.size()));
    at += b.vertices.size();
  }
  if (additiveFunc) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace engine
