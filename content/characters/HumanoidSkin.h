#pragma once
// The look of a humanoid: its materials list, head first and body second, applied to
// the renderers of its body parts (the head part takes entry 0, every other part
// entry 1). It stands in for a skinned mesh renderer: a skin change replaces the
// list, and the body parts follow.
#include <memory>
#include <vector>

#include "content/characters/Humanoid.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

class HumanoidSkin final : public engine::Component {
 public:
  const std::vector<std::shared_ptr<engine::Material>>& materials() const { return materials_; }
  // Entry 0 colours the head, entry 1 the body; a shorter list repeats its last entry.
  void SetMaterials(std::vector<std::shared_ptr<engine::Material>> materials);

  // A body part's renderer and the entry it takes (the character builder adds them).
  void AddPart(engine::MeshRenderer* renderer, BodyPartMaterial slot);
  int partCount() const { return int(parts_.size()); }

 private:
  void Apply(const engine::Ref<engine::MeshRenderer>& renderer, BodyPartMaterial slot) const;

  struct Part {
    engine::Ref<engine::MeshRenderer> renderer;
    BodyPartMaterial slot;
  };
  std::vector<std::shared_ptr<engine::Material>> materials_;
  std::vector<Part> parts_;
};

}  // namespace content
