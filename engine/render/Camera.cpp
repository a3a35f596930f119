/*
 * Converts points between world space, viewport fractions and target pixels, builds the view and
 * projection matrices, and finds registered cameras. Outward mappings run from screen to viewport
 * to camera space to world, and the world mappings undo them in reverse order. Nothing is cached:
 * each call reads the transform, the lens fields and the target's current size, so a change shows
 * at once. Enabling a camera registers it with the render system, whose list serves the main and
 * all-cameras lookups.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Keeps a point on the camera's plane from dividing by zero.
float SafeDepth(float z) {
  // The sign is kept, so a point just behind the camera stays on the mirrored side; exactly zero
  // counts as in front.
  if (std::abs(z) >= 1e-6f) return z;
  return z < 0 ? -1e-6f : 1e-6f;
}
}  // namespace

// [SECTION] Size

Rect Camera::pixelRect() const {
  float tw, th;
  if (targetTexture) {
    tw = float(targetTexture->width());
    th = float(targetTexture->height());
  } else {
    const RenderSystem& rs = RenderSystem::Get();
    tw = float(rs.screenWidth());
    th = float(rs.screenHeight());
  }
  // Both edges are clamped before the size is taken, so a rect hanging over the target is cut, not
  // shifted. With x = 0.5 and width = 1 on a 1920-pixel target, the edges are 0.5 and 1, giving x
  // = 960 and width = 960.
  float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
  float x1 = Clamp01(rect.x + rect.width), y1 = Clamp01(rect.y + rect.height);
  return {x0 * tw, y0 * th, std::max(0.0f, x1 - x0) * tw, std::max(0.0f, y1 - y0) * th};
}

int Camera::pixelWidth() const { return int(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return int(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

// [SECTION] Matrices

Matrix4 Camera::worldToCameraMatrix() const {
  Quaternion q = transform()->rotation();
  Vector3 p = transform()->position();
  // The inverse of the camera's placement: move its position to the origin first, then undo its
  // rotation. The conjugate is the inverse only for a unit quaternion, and the object's scale
  // plays no part.
  return glm::mat4_cast(glm::conjugate(q)) * glm::translate(Matrix4(1.0f), -p);
}

Matrix4 Camera::projectionMatrix() const {
  float a = aspect();
  if (orthographic)
    return glm::orthoLH_NO(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                           nearClipPlane, farClipPlane);
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

// [SECTION] Mappings

Vector3 Camera::ViewportToCameraSpace(Vector3 v) const {
  // v.z is a distance along forward, not a clip depth. In perspective the view's half height grows
  // with it: at 60 degrees and z = 10 the top edge lies at tan(30°) × 10, about 5.77. In
  // orthographic it is orthographicSize at any distance.
  float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  float a = aspect();
  if (orthographic) return {nx * orthographicSize * a, ny * orthographicSize, v.z};
  float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  return {nx * t * a * v.z, ny * t * v.z, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Vector3 c = ViewportToCameraSpace(viewport);
  return transform()->position() + transform()->rotation() * c;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 c = glm::conjugate(transform()->rotation()) * (world - transform()->position());
  float a = aspect();
  float nx, ny;
  if (orthographic) {
    nx = c.x / (orthographicSize * a);
    ny = c.y / orthographicSize;
  } else {
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    float z = SafeDepth(c.z);
    nx = c.x / (z * t * a);
    ny = c.y / (z * t);
  }
  // z is the unadjusted depth, so callers can tell a point behind the camera by its negative z;
  // its x and y are mirrored in perspective.
  return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, c.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Rect r = pixelRect();
  // An area without width or height maps to the middle of the view instead of dividing by zero.
  float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
  float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
  return ViewportToWorldPoint({vx, vy, screen.z});
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  // Perspective rays fan out from the camera's position, while orthographic ones all run along
  // forward. A near plane at 0 puts the origin on the camera itself, leaving no direction, and
  // forward is used below. The viewport's z is ignored.
  Vector3 dir = orthographic ? transform()->forward() : origin - transform()->position();
  float len = glm::length(dir);
  return {origin, len > 1e-12f ? dir / len : transform()->forward()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  Rect r = pixelRect();
  float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
  float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
  return ViewportPointToRay({vx, vy, 0});
}

// [SECTION] Finding cameras

Camera* Camera::main() {
  auto cams = RenderSystem::Get().cameras();
  for (Camera* c : cams)
    if (c->CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

std::span<Camera* const> Camera::allCameras() { return RenderSystem::Get().cameras(); }

Camera* Camera::FindWithTag(std::string_view tag) {
  GameObject* o = GameObject::FindWithTag(tag);
  return o ? o->GetComponent<Camera>() : nullptr;
}

void Camera::OnEnable() { RenderSystem::Get().Add(this); }
void Camera::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) rs->Remove(this);
}

}  // namespace engine
