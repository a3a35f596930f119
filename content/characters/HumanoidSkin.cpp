/*
 * Keeps part renderers and the materials list in step: a new list repaints the known parts, and a
 * new part is painted from the current list.
 */
#include "content/characters/HumanoidSkin.h"

#include <algorithm>

namespace content {

void HumanoidSkin::SetMaterials(std::vector<std::shared_ptr<engine::Material>> materials) {
  materials_ = std::move(materials);
  for (const Part& p : parts_) Apply(p.renderer, p.slot);
}

void HumanoidSkin::AddPart(engine::MeshRenderer* renderer, BodyPartMaterial slot) {
  parts_.push_back({renderer, slot});
  Apply(parts_.back().renderer, slot);
}

void HumanoidSkin::Apply(const engine::Ref<engine::MeshRenderer>& renderer, BodyPartMaterial slot) const {
  if (!renderer || materials_.empty()) return;
  // With one material, slot 1 becomes min(1, 0) = 0; an empty list must return first because
  // size() - 1 would wrap.
  size_t i = std::min(size_t(slot), materials_.size() - 1);
  renderer->SetMaterials({materials_[i]});
}

}  // namespace content
