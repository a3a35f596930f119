/*
 * Enters mesh renderers and lights in the render system while they are enabled, and answers a
 * renderer's material and bounds queries.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"

namespace engine {

const std::shared_ptr<Material>& MeshRenderer::material() const {
  // A reference is returned, so the empty case needs a null pointer that outlives the call.
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::SetMaterial(int index, std::shared_ptr<Material> material) {
  if (index < 0) return;
  // Skipped slots become null: index 2 on an empty list leaves 0 and 1 null.
  if (index >= int(materials_.size())) materials_.resize(index + 1);
  materials_[index] = std::move(material);
}

Bounds MeshRenderer::bounds() const {
  if (!mesh_) return {transform()->position(), {0, 0, 0}};
  return mesh_->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::OnEnable() { RenderSystem::Get().Add(this); }
void MeshRenderer::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) rs->Remove(this);
}

void Light::OnEnable() { RenderSystem::Get().Add(this); }
void Light::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) rs->Remove(this);
}

}  // namespace engine
