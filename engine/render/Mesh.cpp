/*
 * Packs colours into bytes, does box arithmetic, derives a mesh's bounds and normals from its
 * positions, and batches UI triangles. Neither recalculation bumps the mesh's version, so
 * MarkChanged is a separate call. For the draw list, Begin comes first and Triangle then extends
 * the command Begin left last.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color32 Color32::From(Color c) {
  // Clamping first keeps the cast within a byte; 0.5 gives 127.5, which rounds to 128.
  auto q = [](float v) { return std::uint8_t(std::lround(Clamp01(v) * 255.0f)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

std::uint32_t PackColor(Color c) {
  Color32 q = Color32::From(c);
  return std::uint32_t(q.r) | std::uint32_t(q.g) << 8 | std::uint32_t(q.b) << 16 | std::uint32_t(q.a) << 24;
}

// [SECTION] Bounds

bool Bounds::Contains(Vector3 p) const {
  Vector3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  Vector3 d = glm::abs(o.center - center);
  Vector3 e = extents + o.extents;
  return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

void Bounds::Encapsulate(Vector3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
void Bounds::Encapsulate(const Bounds& o) { *this = FromMinMax(glm::min(min(), o.min()), glm::max(max(), o.max())); }

Bounds Bounds::Transformed(const Matrix4& m) const {
  Vector3 c = Vector3(m * Vector4(center, 1.0f));
  glm::mat3 a(m);
  Vector3 e{0, 0, 0};
  // Each axis adds its absolute reach, which equals moving eight corners: a unit half-size cube
  // turned 45 degrees about y gets x extent 1.414.
  for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * extents[col];
  return {c, e};
}

// [SECTION] Mesh

SubMesh Mesh::GetSubMesh(int index) const {
  // With no list the whole mesh is the answer whatever the index; otherwise the index is clamped.
  if (subMeshes.empty()) return {0, vertexCount()};
  return subMeshes.at(std::clamp(index, 0, int(subMeshes.size()) - 1));
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = positions[0], hi = positions[0];
  for (const Vector3& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateFlatNormals() {
  normals.resize(positions.size());
  for (size_t i = 0; i + 2 < positions.size(); i += 3) {
    Vector3 n = glm::cross(positions[i + 1] - positions[i], positions[i + 2] - positions[i]);
    float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vector3(0, 1, 0);
    normals[i] = normals[i + 1] = normals[i + 2] = n;
  }
}

// [SECTION] 2D draw list

std::uint32_t DrawList2D::Begin(const Texture* texture, int vertexCount) {
  // Only the last command can be continued, so drawing order survives: textures A, B, A make three
  // commands.
  if (commands.empty() || commands.back().texture != texture)
    commands.push_back({texture, std::uint32_t(indices.size()), 0});
  std::uint32_t base = std::uint32_t(vertices.size());
  vertices.resize(vertices.size() + vertexCount);
  return base;
}

void DrawList2D::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
  commands.back().indexCount += 3;
}

}  // namespace engine
