#pragma once
// Triangle meshes. Low-poly meshes are flat shaded: every triangle has its own three
// vertices with the face normal, so meshes are drawn as plain triangle lists. A mesh is
// split into sub-meshes (ranges of vertices); a renderer's material i colours sub-mesh i.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"

namespace engine {

struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  static Color32 From(Color c);
  bool operator==(const Color32&) const = default;
};

// An axis-aligned box.
struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};  // half the size

  static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& o) const;
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& o);
  // The box around this one after the transform (the eight corners moved).
  Bounds Transformed(const Matrix4& m) const;
};

struct SubMesh {
  int first = 0;  // first vertex
  int count = 0;  // vertices, a multiple of 3
};

class Mesh {
 public:
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Color32> colors;  // multiplied with the material colour; empty: white
  std::vector<Vector2> uvs;     // v up (0 at the bottom of the texture); empty: zero
  std::vector<SubMesh> subMeshes;  // empty: one sub-mesh with every vertex

  int vertexCount() const { return int(positions.size()); }
  int subMeshCount() const { return subMeshes.empty() ? 1 : int(subMeshes.size()); }
  SubMesh GetSubMesh(int index) const;

  // Local box of the positions (kept by RecalculateBounds).
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  void SetBounds(const Bounds& b) { bounds_ = b; }
  // Sets every normal to its triangle's face normal.
  void RecalculateFlatNormals();
  // Call after changing vertex data: the renderer uploads it again.
  void MarkChanged() { ++version_; }
  std::uint64_t version() const { return version_; }

  mutable std::unique_ptr<GpuResource> gpu;

 private:
  Bounds bounds_;
  std::uint64_t version_ = 1;
};

}  // namespace engine
