#pragma once
// What the UI draws: images (colour, an optional sprite, rounded corners, a vertical
// gradient, an outline and a soft drop shadow, and a fill amount for bars and rings)
// and raw images (any texture, render targets included). Text is in Text.h.
#include <memory>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace engine {

class UiRect;
struct UiDrawContext;

// A part of a texture (uv 0..1, v = 0 at the top row).
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect uv{0, 0, 1, 1};
  // The texture of a picture resource, shared by every sprite loaded from the same path;
  // null (with a logged error) when the picture cannot be loaded.
  static std::shared_ptr<Sprite> Load(std::string_view picturePath);
  static std::shared_ptr<Sprite> FromPicture(const Picture& picture);
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // takes pointers (and hides what lies under it from them)

  UiRect* rect() const;
  // Adds its triangles (in the UiSystem's drawing pass only).
  virtual void Fill(UiDrawContext& ctx) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where a fill starts: Horizontal Left/Right, Vertical Bottom/Top, Radial360 Bottom,
// Right, Top or Left (the ring grows from there).
enum class FillOrigin { Left, Right, Bottom, Top };

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;  // null: plain colour
  bool preserveAspect = false;     // fit the sprite inside the rectangle
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Left;
  bool fillClockwise = true;  // radial only

  // [SECTION] Looks (canvas units)
  float cornerRadius = 0;
  bool gradient = false;  // colour x gradientTop at the top, x gradientBottom at the bottom
  Color gradientTop = Color::White();
  Color gradientBottom{0.8f, 0.8f, 0.8f, 1};
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 0.5f};
  bool shadow = false;
  Color shadowColor{0, 0, 0, 0.35f};
  Vector2 shadowOffset{0, -8};
  float shadowSoftness = 10;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }

  void Fill(UiDrawContext& ctx) const override;

 private:
  float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // null: plain colour; a render target shows upright
  Rect uvRect{0, 0, 1, 1};

  void Fill(UiDrawContext& ctx) const override;
};

}  // namespace engine
