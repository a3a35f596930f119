/*
 * Holds one materials list and deals it out by slot; parts and list may come in either order,
 * since both SetMaterials and AddPart apply what is known so far.
 */
#include "game/gameplay/CharacterSkin.h"

#include <algorithm>

#include "engine/render/MeshRenderer.h"

void CharacterSkin::SetMaterials(std::vector<std::shared_ptr<engine::Material>> materials) {
  materials_ = std::move(materials);
  if (parts_.empty()) {
    if (auto* own = GetComponent<engine::MeshRenderer>()) own->SetMaterials(materials_);
    return;
  }
  for (const Part& p : parts_) Apply(p);
}

void CharacterSkin::AddPart(engine::MeshRenderer* renderer, int slot) {
  parts_.push_back({renderer, std::max(slot, 0)});
  Apply(parts_.back());
}

void CharacterSkin::Apply(const Part& part) const {
  engine::MeshRenderer* r = part.renderer.Get();
  if (!r || materials_.empty()) return;
  // With two materials, slot 5 becomes index 1. The empty check above keeps size() - 1 from
  // wrapping around.
  size_t i = std::min(size_t(part.slot), materials_.size() - 1);
  r->SetMaterials({materials_[i]});
}
