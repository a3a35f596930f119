/*
 * Turns the registered cameras, mesh renderers and lights into one RenderView per camera and hands
 * it to the device. Render fixes the camera order; DrawCamera then culls by bounding box, splits
 * the surviving sub-meshes into an opaque and a transparent list, sorts both and submits them.
 * Those lists and order_ are members refilled on each use, so their storage is kept between
 * cameras and frames. The Screen functions at the end read and change the size this system holds.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {
struct Plane {
  Vector3 n;
  float d;
};

// The six planes of a view's frustum, pointing inwards (from clip = projection x view).
void FrustumPlanes(const Matrix4& clip, Plane out[6]) {
  // glm stores columns, so element i of each of the four columns together makes row i.
  auto row = [&](int i) { return Vector4(clip[0][i], clip[1][i], clip[2][i], clip[3][i]); };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is inside when -w <= x, y, z <= w in clip space. Each bound becomes one plane: x >= -w
  // is r3 + r0, x <= w is r3 - r0, and so on.
  Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vector3(p[i]));
    out[i] = {Vector3(p[i]) / len, p[i].w / len};
  }
}

// Tests the box against one plane at a time: r is how far the box reaches along the normal, s the
// signed distance of its centre. With extents of 1 and normal (1, 0, 0), r is 1, so s = -1.5 is
// outside and s = -0.5 is kept. A box near a frustum corner may pass although it is out of view,
// which costs a draw but loses nothing visible.
bool OutsideFrustum(const Plane planes[6], const Bounds& b) {
  for (int i = 0; i < 6; ++i) {
    float r = glm::dot(b.extents, glm::abs(planes[i].n));
    float s = glm::dot(planes[i].n, b.center) + planes[i].d;
    if (s + r < 0) return true;
  }
  return false;
}

// Static, because draw items keep a pointer to it.
const Material& FallbackMaterial() {
  static const Material m{.name = "Fallback", .color = {0.8f, 0.8f, 0.8f, 1}};
  return m;
}
}  // namespace

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() = default;

RenderSettings& RenderSettings::Get() { return RenderSystem::Get().settings; }

namespace {
// Creation order: instance ids grow with creation.
template <class T>
void Insert(std::vector<T*>& list, T* item) {
  // The list is sorted by id, so an object that is added again returns to its old place, and one
  // already listed is not entered twice.
  auto it = std::lower_bound(list.begin(), list.end(), item,
                             [](const T* a, const T* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  if (it == list.end() || *it != item) list.insert(it, item);
}
}  // namespace

void RenderSystem::Add(Camera* c) { Insert(cameras_, c); }
void RenderSystem::Remove(Camera* c) { std::erase(cameras_, c); }
void RenderSystem::Add(MeshRenderer* r) { Insert(renderers_, r); }
void RenderSystem::Remove(MeshRenderer* r) { std::erase(renderers_, r); }
// sun() takes the front of this list, so the registered light with the lowest id lights the scene.
void RenderSystem::Add(Light* l) { Insert(lights_, l); }
void RenderSystem::Remove(Light* l) { std::erase(lights_, l); }

void RenderSystem::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

// [SECTION] Frame

void RenderSystem::Render() {
  // Reset before the device test, so a headless frame reports zeros.
  stats_ = {};
  if (!device_) return;
  device_->BeginFrame(screenWidth_, screenHeight_);
  order_.assign(cameras_.begin(), cameras_.end());
  // Sorts a copy, which leaves the registry in creation order. Render-target cameras go first so
  // that their textures are ready for the cameras that show them; equal depths keep creation
  // order.
  std::stable_sort(order_.begin(), order_.end(), [](const Camera* a, const Camera* b) {
    bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  for (Camera* c : order_) DrawCamera(*c);
}

void RenderSystem::DrawCamera(Camera& camera) {
  Rect pr = camera.pixelRect();
  // A view under one pixel would round down to an empty one; it is skipped and not counted in the
  // stats.
  if (pr.width < 1 || pr.height < 1) return;
  RenderView view;
  view.view = camera.worldToCameraMatrix();
  view.projection = camera.projectionMatrix();
  view.cameraPosition = camera.transform()->position();
  view.target = camera.targetTexture.get();
  view.x = int(pr.x);
  view.y = int(pr.y);
  view.width = int(pr.width);
  view.height = int(pr.height);
  view.clear = camera.clearFlags;
  view.background = camera.backgroundColor;
  view.settings = settings;
  if (Light* sun = this->sun()) {
    view.hasSun = true;
    view.sunDirection = sun->transform()->forward();
    // Intensity is folded into the colour, so channels may exceed 1.
    float k = sun->intensity;
    view.sunColor = {sun->color.r * k, sun->color.g * k, sun->color.b * k, 1};
  }

  Plane planes[6];
  FrustumPlanes(view.projection * view.view, planes);
  opaque_.clear();
  transparent_.clear();
  for (MeshRenderer* r : renderers_) {
    const Mesh* mesh = r->mesh().get();
    if (!mesh || mesh->vertexCount() == 0) continue;
    int layer = r->gameObject()->layer();
    // A layer outside 0 to 31 has no mask bit and skips this test, so it is drawn by any camera.
    // Layer 3 is tested with bit value 8.
    if (layer >= 0 && layer < 32 && !(camera.cullingMask & (1 << layer))) continue;
    const Matrix4& model = r->transform()->localToWorldMatrix();
    Bounds wb = mesh->bounds().Transformed(model);
    int subs = mesh->subMeshCount();
    if (OutsideFrustum(planes, wb)) {
      // The box covers the whole mesh, so its sub-meshes are culled together.
      stats_.culled += subs;
      continue;
    }
    // Measured to the centre of the world box and shared by the mesh's sub-meshes; the stable
    // sorts below keep those in index order.
    float dist = glm::length(wb.center - view.cameraPosition);
    const auto& mats = r->materials();
    for (int i = 0; i < subs; ++i) {
      SubMesh sm = mesh->GetSubMesh(i);
      if (sm.count <= 0) continue;
      // The last material serves the remaining sub-meshes: two materials on four sub-meshes give
      // 0, 1, 1, 1.
      const Material* m = mats.empty() ? &FallbackMaterial() : mats[std::min(i, int(mats.size()) - 1)].get();
      if (!m) m = &FallbackMaterial();
      DrawItem item{mesh, sm.first, sm.count, m, model, dist};
      (m->blend == BlendMode::Transparent ? transparent_ : opaque_).push_back(item);
    }
  }
  // Opaque near to far (hidden fragments fail the depth test early); blended far to near.
  std::stable_sort(opaque_.begin(), opaque_.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  std::stable_sort(transparent_.begin(), transparent_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  view.opaque = opaque_;
  view.transparent = transparent_;
  if (EffectSystem* fx = EffectSystem::Find()) {
    Transform* t = camera.transform();
    view.effects = fx->BuildBatches(view.cameraPosition, t->right(), t->up());
    stats_.effectBatches += int(view.effects.size());
  }
  // Stats add up over the frame's cameras, so a sub-mesh seen by two of them counts twice.
  stats_.views++;
  stats_.drawn += int(opaque_.size() + transparent_.size());
  device_->DrawView(view);
}

// [SECTION] Screen

int Screen::width() { return RenderSystem::Get().screenWidth(); }
int Screen::height() { return RenderSystem::Get().screenHeight(); }

ScreenOrientation Screen::orientation() {
  return height() > width() ? ScreenOrientation::Portrait : ScreenOrientation::Landscape;
}

void Screen::SetResolution(int width, int height) {
  RenderSystem& rs = RenderSystem::Get();
  // A device may refuse, and then the stored size stays as it was. Headless, the size is taken
  // directly.
  if (rs.device() && !rs.device()->RequestScreenSize(width, height)) {
    static bool warned = false;
    if (!warned) Log::Warning("Screen::SetResolution: this window cannot change its size");
    warned = true;
    return;
  }
  rs.SetScreenSize(width, height);
}

void Screen::SetOrientation(ScreenOrientation o) {
  if (orientation() == o) return;
  // 1280 x 720 asked for portrait becomes 720 x 1280.
  SetResolution(height(), width());
}

}  // namespace engine
