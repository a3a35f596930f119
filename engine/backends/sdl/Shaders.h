#pragma once
// GLSL sources of the renderer, written once for OpenGL 3.3 core and OpenGL ES 3.00:
// the version line (and ES precision) is prepended at compile time, and the bodies use
// only what both have (layout locations, in/out, texture(), dFdx/dFdy; no
// gl_FragColor, no geometry stages, no desktop-only built-ins).
namespace engine::gl {

inline constexpr const char* kDesktopHeader = "#version 330 core\n";
inline constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";

// [SECTION] Lit meshes
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uHasTexture;
uniform float uTextureFlip;   // 1: rows start at the bottom (render targets)
uniform vec4 uTextureST;      // scale xy, offset zw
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
void main() {
  vec4 base = uColor * vColor;
  if (uHasTexture > 0.5) {
    vec2 uv = vUv * uTextureST.xy + uTextureST.zw;
    uv.y = mix(1.0 - uv.y, uv.y, uTextureFlip);
    base *= texture(uTexture, uv);
  }
  vec3 n = normalize(vNormal);
  vec3 toCam = uCameraPos - vWorld;
  float dist = length(toCam);
  vec3 v = toCam / max(dist, 1e-4);
  vec3 colour = base.rgb;
  if (uUnlit < 0.5) {
    vec3 l = -uSunDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    colour = base.rgb * (ambient + uSunColor * diffuse);
    if (uGloss > 0.0) {  // the same for every fragment of a draw: matte meshes skip the highlight
      vec3 h = normalize(l + v);
      float specular = pow(max(dot(n, h), 0.0), mix(6.0, 120.0, uGloss)) * uGloss;
      colour += uSunColor * specular * 0.9;
      float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0);
      colour = mix(colour, uSkyReflect, fresnel * uGloss * 0.6);
    }
  }
  float f = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  colour = mix(colour, uFogColor, f);
  fragColor = vec4(colour, base.a);
}
)";

// [SECTION] Sky gradient (a full-viewport triangle at the far plane, drawn after the opaque
// meshes with the depth test on, so only the pixels they leave uncovered are shaded)
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float t = dir.y;
  vec3 c = t > 0.0 ? mix(uHorizon, uTop, pow(t, 0.55)) : mix(uHorizon, uBottom, pow(-t, 0.6));
  float sun = max(dot(dir, -uSunDir), 0.0);
  c += uSunColor * (pow(sun, 600.0) * 1.2 + pow(sun, 12.0) * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

// [SECTION] UI: plain, rounded (distance to a rounded box) and text (distance field)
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
  vec4 tex = texture(uTexture, vUv);
  vec4 c = vColor;
  if (vParams.z < 0.5) {
    c *= tex;
  } else if (vParams.z < 1.5) {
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
