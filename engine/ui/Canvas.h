#pragma once
// Canvases: roots of screen-space UI drawn over the 3D view, scaled from a reference
// resolution like a phone game's canvas scaler. Canvas groups fade and switch off input
// for a subtree; a modal panel takes every pointer while it is shown.
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas final : public Component {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  // {0, 0}: 1920 x 1080 on a landscape screen, 1080 x 1920 on a portrait one.
  Vector2 referenceResolution{0, 0};
  // 0 matches the width, 1 the height, between them a blend (in log space).
  float matchWidthOrHeight = 0.5f;
  float scaleFactor = 1.0f;  // ConstantPixelSize: canvas units per pixel
  int sortingOrder = 0;      // higher draws on top and gets pointers first

  // Screen pixels per canvas unit, from the current screen size.
  float ComputeScale(int screenWidth, int screenHeight) const;
  Vector2 ResolvedReference(int screenWidth, int screenHeight) const;
  // The last layout's scale.
  float scale() const { return scale_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UiSystem;
  // ComputeScale for the layout, made again only when the screen or a field it reads
  // changed (a log and a power per canvas every frame otherwise).
  float LayoutScale(int screenWidth, int screenHeight);
  struct ScaleInputs {
    int width = -1, height = -1;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{0, 0};
    float matchWidthOrHeight = 0, scaleFactor = 0;
    bool operator==(const ScaleInputs&) const = default;
  };
  ScaleInputs scaledFrom_;
  float computedScale_ = 1.0f;
  float scale_ = 1.0f;
};

// Fades a subtree and switches its input: alpha multiplies every graphic below; without
// interactable its widgets ignore pointers; without blocksRaycasts pointers pass through.
class CanvasGroup final : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// While enabled on an active panel, pointers reach only the panel and what lies inside
// it; presses elsewhere are swallowed. The topmost shown modal wins.
class Modal final : public Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
