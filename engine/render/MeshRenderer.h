#pragma once
// Draws a mesh with a list of materials (material i on sub-mesh i; the last material
// also covers further sub-meshes). Both can be replaced at any time.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials)
      : mesh_(std::move(mesh)), materials_(std::move(materials)) {}

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
  // The first material, or null.
  const std::shared_ptr<Material>& material() const;
  // Replaces material `index`, growing the list when needed.
  void SetMaterial(int index, std::shared_ptr<Material> material);
  void SetMaterial(std::shared_ptr<Material> material) { SetMaterial(0, std::move(material)); }

  // The world-space box around the mesh; a box of no size at the object without a mesh.
  Bounds bounds() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<std::shared_ptr<Material>> materials_;
};

}  // namespace engine
