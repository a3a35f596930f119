#pragma once
// Cameras: perspective (or orthographic) views of the scene, and the mappings between
// world space, screen pixels (origin bottom left of the camera's target) and viewport
// coordinates (0..1). A screen point's z is the distance in world units in front of the
// camera, along its forward, as in ScreenToWorldPoint({x, y, 10}).
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

namespace engine {

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float depth = 0;                // cameras draw in rising depth (render targets first)
  CameraClearFlags clearFlags = CameraClearFlags::Sky;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  Rect rect{0, 0, 1, 1};  // the part of the target it draws on, 0..1
  int cullingMask = ~0;   // layers it draws (bit n: layer n)
  std::shared_ptr<Texture> targetTexture;  // null: the screen

  // [SECTION] Size
  Rect pixelRect() const;  // in the target's pixels
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // [SECTION] Matrices
  Matrix4 worldToCameraMatrix() const;  // into the camera's left-handed space (+z forward)
  Matrix4 projectionMatrix() const;     // OpenGL clip space, depth -1..1

  // [SECTION] Mappings
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  // From the near plane through the pixel.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // [SECTION] Finding cameras
  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();
  // Enabled cameras in creation order.
  static std::span<Camera* const> allCameras();
  // The camera of the first active object with the tag (e.g. "Player Camera"), or null.
  static Camera* FindWithTag(std::string_view tag);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector3 ViewportToCameraSpace(Vector3 viewport) const;
};

}  // namespace engine
