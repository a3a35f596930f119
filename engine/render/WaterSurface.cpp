/*
 * Turns a wave field into a flat-shaded grid mesh and answers height and normal queries from the
 * same field at the current game time. OnCreate makes the mesh and calls Build, which fixes the
 * cell count and empties the vertex arrays. Each late update rebuilds if the size fields changed,
 * then recentres, and only then samples the waves, because UpdateMesh reads the position that
 * Recentre may have just moved.
 */
#include "engine/render/WaterSurface.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/WaterVolume.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Upper bound on how far the surface leaves sea level, since no sine exceeds 1: the default waves
// give 0.22 + 0.12 + 0.05 = 0.39.
float AmplitudeSum(const WaveField& w) {
  float a = 0;
  for (const Wave& wave : w.waves) a += std::abs(wave.amplitude);
  return a;
}
}  // namespace

const WaveField& WaterSurface::waves() const {
  // Looked up again while the reference is empty, so a volume that appears later replaces the
  // default field.
  if (!water) water = WaterVolume::Main();
  if (const WaterVolume* v = water.Get()) return v->waves;
  static const WaveField kDefault;
  return kDefault;
}

float WaterSurface::HeightAt(float x, float z) const { return waves().HeightAt(x, z, Time::time); }

Vector3 WaterSurface::NormalAt(float x, float z) const {
  float n[3];
  waves().NormalAt(x, z, Time::time, n);
  return {n[0], n[1], n[2]};
}

void WaterSurface::OnCreate() {
  mesh_ = std::make_shared<Mesh>();
  material_ = std::make_shared<Material>(Material{.name = "Water", .color = Color::White(), .glossiness = 0.75f});
  MeshRenderer* r = GetComponent<MeshRenderer>();
  if (!r) r = gameObject()->AddComponent<MeshRenderer>();
  r->SetMesh(mesh_);
  // A renderer that already has materials keeps them.
  if (r->materials().empty()) r->SetMaterial(material_);
  Build();
}

void WaterSurface::Build() {
  // The clamped values are written back to the public fields before being recorded, so the
  // comparison in OnLateUpdate settles instead of rebuilding every frame.
  cellSize = std::max(0.1f, cellSize);
  size = std::max(cellSize, size);
  // The cell count is rounded, so the real side can differ from `size`: 10 with cells of 4 gives 3
  // cells, 12 across.
  cells_ = std::max(1, int(std::lround(size / cellSize)));
  builtSize_ = size;
  builtCell_ = cellSize;
  // The vertices are made by the first UpdateMesh: nothing reads them before it.
  mesh_->positions = {};
  mesh_->normals = {};
  mesh_->colors = {};
  mesh_->uvs.clear();
  mesh_->MarkChanged();
  heights_ = {};
  Recentre();
}

void WaterSurface::Recentre() {
  // Bounds from the wave field, not the vertices: right without rebuilding the mesh.
  float half = cells_ * cellSize * 0.5f;
  const WaveField& field = waves();
  float y = field.seaLevel - transform()->position().y;
  mesh_->SetBounds({{0, y, 0}, {half, AmplitudeSum(field), half}});
  Transform* t = followed();
  if (!t) return;
  Vector3 p = t->position();
  // Whole cells only, so the grid does not slide through the waves.
  float x = std::round(p.x / cellSize) * cellSize, z = std::round(p.z / cellSize) * cellSize;
  Vector3 here = transform()->position();
  // With cells of 2.5, a target at x = 6 puts the grid at 5.
  if (x != here.x || z != here.z) transform()->SetPosition({x, here.y, z});
}

void WaterSurface::OnLateUpdate() {
  if (builtSize_ != size || builtCell_ != cellSize) Build();
  Recentre();
  if (RenderSystem::Get().IsDrawing()) UpdateMesh();
}

void WaterSurface::UpdateMesh() {
  if (builtSize_ != size || builtCell_ != cellSize) Build();
  // The grid lies in world axes at the object's position (keep the object unrotated and unscaled).
  const Vector3 origin = transform()->position();
  const double t = Time::time;
  const int n = cells_;
  const float half = n * cellSize * 0.5f;
  const WaveField& field = waves();
  const WaveField::Moment sea = field.At(t);
  const size_t verts = size_t(n) * n * 6;
  // True after Build emptied the arrays; otherwise the buffers are overwritten in place. 80 cells
  // a side need 38400 vertices but only 81 x 81 heights.
  if (mesh_->positions.size() != verts) {
    mesh_->positions.resize(verts);
    mesh_->normals.resize(verts);
    mesh_->colors.resize(verts);
    heights_.resize(size_t(n + 1) * (n + 1));
  }
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      heights_[size_t(j) * (n + 1) + i] =
          sea.HeightAt(origin.x - half + i * cellSize, origin.z - half + j * cellSize) - origin.y;
  // The floor keeps the division below finite when every amplitude is zero.
  const float amp = std::max(1e-4f, AmplitudeSum(field));
  const float rest = field.seaLevel - origin.y;
  auto colour = [&](float h) {
    // Trough, rest and crest map to 0, 0.5 and 1; cubing turns the rest level into 0.125.
    float k = Clamp01((h - rest) / amp * 0.5f + 0.5f);
    k = k * k * k;  // mostly deep, light only near the crests
    return Color32::From({deepColor.r + (crestColor.r - deepColor.r) * k, deepColor.g + (crestColor.g - deepColor.g) * k,
                          deepColor.b + (crestColor.b - deepColor.b) * k, 1});
  };
  Vector3* pos = mesh_->positions.data();
  Vector3* nrm = mesh_->normals.data();
  Color32* col = mesh_->colors.data();
  size_t v = 0;
  // Corners are not shared, so each triangle has one normal and one colour. The corner order used
  // below makes the cross product point up.
  auto tri = [&](Vector3 a, Vector3 b, Vector3 c) {
    Vector3 nn = glm::normalize(glm::cross(b - a, c - a));
    Color32 cc = colour((a.y + b.y + c.y) / 3.0f);
    pos[v] = a, pos[v + 1] = b, pos[v + 2] = c;
    nrm[v] = nrm[v + 1] = nrm[v + 2] = nn;
    col[v] = col[v + 1] = col[v + 2] = cc;
    v += 3;
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x0 = -half + i * cellSize, x1 = x0 + cellSize, z0 = -half + j * cellSize, z1 = z0 + cellSize;
      Vector3 p00{x0, heights_[size_t(j) * (n + 1) + i], z0};
      Vector3 p10{x1, heights_[size_t(j) * (n + 1) + i + 1], z0};
      Vector3 p01{x0, heights_[size_t(j + 1) * (n + 1) + i], z1};
      Vector3 p11{x1, heights_[size_t(j + 1) * (n + 1) + i + 1], z1};
      // Alternate the diagonal cell by cell: the facets read as a low-poly sea, not stripes.
      if ((i + j) % 2 == 0) {
        tri(p00, p01, p11);
        tri(p00, p11, p10);
      } else {
        tri(p00, p01, p10);
        tri(p10, p01, p11);
      }
    }
  mesh_->MarkChanged();
}

}  // namespace engine
