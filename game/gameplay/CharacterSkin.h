#pragma once
// The skinned-mesh renderer of a character built from rigid parts: one materials list
// (head first, body second) spread over the part renderers, each part taking the entry
// of its slot (a slot past the end takes the last entry). A character without parts is
// a single renderer on the own object, which takes the whole list as its sub-mesh
// materials. The skin components (PlayerMaterialChange, MatController) talk to this.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace engine {
class MeshRenderer;
}

class CharacterSkin : public engine::Component {
 public:
  static constexpr int kHeadSlot = 0;
  static constexpr int kBodySlot = 1;

  const std::vector<std::shared_ptr<engine::Material>>& materials() const { return materials_; }
  void SetMaterials(std::vector<std::shared_ptr<engine::Material>> materials);

  // A part renderer and the list entry it takes; it is coloured at once.
  void AddPart(engine::MeshRenderer* renderer, int slot);
  int partCount() const { return int(parts_.size()); }

 private:
  struct Part {
    engine::Ref<engine::MeshRenderer> renderer;
    int slot;
  };
  void Apply(const Part& part) const;

  std::vector<std::shared_ptr<engine::Material>> materials_;
  std::vector<Part> parts_;
};
