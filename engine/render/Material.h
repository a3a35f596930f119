#pragma once
// How a sub-mesh looks: colour, an optional texture, a specular highlight, lit or unlit,
// opaque or blended. Materials are shared (std::shared_ptr) between renderers; change one
// and every renderer using it changes.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class BlendMode { Opaque, Transparent };

struct Material {
  std::string name;
  Color color = Color::White();          // multiplies the texture and the vertex colours
  std::shared_ptr<Texture> texture;      // optional
  Vector2 textureScale{1, 1};
  Vector2 textureOffset{0, 0};
  float glossiness = 0.0f;               // 0..1: strength and tightness of the sun's highlight
  bool unlit = false;                    // colour as is, no light, still fogged
  BlendMode blend = BlendMode::Opaque;   // Transparent: uses color.a, drawn after opaque meshes

  static std::shared_ptr<Material> Create(Color color, float glossiness = 0.0f) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->glossiness = glossiness;
    return m;
  }
};

// Colours from 0..255 components, as artists give them.
constexpr Color Rgb(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

}  // namespace engine
