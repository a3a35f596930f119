#pragma once
// GLSL sources of the renderer, written once for OpenGL 3.3 core and OpenGL ES 3.00:
// the version line (and ES precision) is prepended at compile time, and the bodies use
// only what both have (layout locations, in/out, texture(), dFdx/dFdy; no
// gl_FragColor, no geometry stages, no desktop-only built-ins).
namespace engine::gl {

inline constexpr const char* kDesktopHeader = "#version 330 core\n";
inline constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";

// [SECTION] Lit meshes
// Meshes are flat shaded (a triangle's three vertices share its normal), so the sun's
// diffuse light and the hemispheric ambient are the same anywhere on a face: the vertex
// shader lights, adds the highlight and fogs, and the fragment shader only interpolates.
// Everything after the texture is linear in its colour, so a textured draw's vertex
// passes a factor and an offset and its fragment computes texture × factor + offset.
// Each instance brings its model and normal matrices as vertex attributes (instanced
// draws of meshes that repeat). TEXTURED is defined for the textured program.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 aModel;         // locations 4-7, one per instance
layout(location = 8) in mat3 aNormalMatrix;  // locations 8-10
uniform mat4 uViewProj;
uniform vec4 uColor;
uniform float uGloss;
uniform float uUnlit;
uniform vec3 uSunDir;         // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;            // start, end, on
uniform vec3 uSkyReflect;
#ifdef TEXTURED
uniform float uTextureFlip;   // 1: rows start at the bottom (render targets)
uniform vec4 uTextureST;      // scale xy, offset zw
out vec2 vUv;
out vec3 vAdd;
#endif
out vec4 vColor;
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  vec4 base = uColor * aColor;
  vec3 n = normalize(aNormalMatrix * aNormal);
  vec3 toCam = uCameraPos - w.xyz;
  float dist = length(toCam);
  vec3 v = toCam / max(dist, 1e-4);
  vec3 light = vec3(1.0);   // multiplies the base colour
  vec3 add = vec3(0.0);     // added to it
  if (uUnlit < 0.5) {
    vec3 l = -uSunDir;
    float diffuse = max(dot(n, l), 0.0);
    light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * diffuse;
    if (uGloss > 0.0) {  // matte meshes skip the highlight
      vec3 h = normalize(l + v);
      float specular = pow(max(dot(n, h), 0.0), mix(6.0, 120.0, uGloss)) * uGloss;
      add = uSunColor * specular * 0.9;
      float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0) * uGloss * 0.6;
      light *= 1.0 - fresnel;
      add = add * (1.0 - fresnel) + uSkyReflect * fresnel;
    }
  }
  float f = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  light *= 1.0 - f;
  add = add * (1.0 - f) + uFogColor * f;
#ifdef TEXTURED
  vec2 uv = aUv * uTextureST.xy + uTextureST.zw;
  uv.y = mix(1.0 - uv.y, uv.y, uTextureFlip);
  vUv = uv;
  vColor = vec4(base.rgb * light, base.a);
  vAdd = add;
#else
  vColor = vec4(base.rgb * light + add, base.a);
#endif
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec4 vColor;
out vec4 fragColor;
#ifdef TEXTURED
in vec2 vUv;
in vec3 vAdd;
uniform sampler2D uTexture;
#endif
void main() {
#ifdef TEXTURED
  vec4 t = texture(uTexture, vUv);
  fragColor = vec4(t.rgb * vColor.rgb + vAdd, t.a * vColor.a);
#else
  fragColor = vColor;
#endif
}
)";

// [SECTION] Sky gradient (a full-viewport triangle at the far plane, drawn after the opaque
// meshes with the depth test on, so only the pixels they leave uncovered are shaded)
// The far-plane point is linear over the screen, so the vertices unproject it.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vFar = uInvViewProj * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec4 vFar;
out vec4 fragColor;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPos);
  float t = dir.y;
  vec3 c = t > 0.0 ? mix(uHorizon, uTop, pow(t, 0.55)) : mix(uHorizon, uBottom, pow(-t, 0.6));
  float sun = max(dot(dir, -uSunDir), 0.0);
  c += uSunColor * (pow(sun, 600.0) * 1.2 + pow(sun, 12.0) * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

// [SECTION] UI: plain, rounded (distance to a rounded box) and text (distance field).
// A shape of 3 or more is the shape - 3 without a texture (white), so untextured
// triangles draw whatever texture is bound.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aLocal;   // local xy, half size
layout(location = 4) in vec3 aParams;  // param0, param1, shape
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vLocal;
out vec3 vParams;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vParams = aParams;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vLocal;
in vec3 vParams;
out vec4 fragColor;
uniform sampler2D uTexture;
void main() {
  float shape = vParams.z;
  vec4 tex = vec4(1.0);
  if (shape > 2.5)
    shape -= 3.0;
  else
    tex = texture(uTexture, vUv);
  vec4 c = vColor;
  if (shape < 0.5) {
    c *= tex;
  } else if (shape < 1.5) {
    float r = vParams.x;
    vec2 q = abs(vLocal.xy) - (vLocal.zw - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c *= tex;
    c.a *= clamp(0.5 - d / vParams.y, 0.0, 1.0);
  } else {
    c.a *= smoothstep(vParams.x - vParams.y, vParams.x + vParams.y, tex.r);
  }
  fragColor = c;
}
)";

}  // namespace engine::gl
