#pragma once
// The colour skin of the playable character: at start it reads the chosen character
// from the game manager and dresses the body in that character's colour. Every change
// gives the renderer exactly two materials, the head first and the body colour second.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

class CharacterSkin;

class PlayerMaterialChange : public engine::Component {
 public:
  engine::Ref<CharacterSkin> render;  // the own skinned renderer (set at start)
  std::int32_t currentPlayer = 0;            // the character index used (set at start)
  std::vector<std::shared_ptr<engine::Material>> mats;  // the list last applied
  std::shared_ptr<engine::Material> matHead, matYellow, matRed, matBlue, matGreen, matPink;

  void ChangeRed();
  void ChangeBlue();
  void ChangeGreen();
  void ChangePink();
  void ChangeYellow();

 protected:
  void OnStart() override;

 private:
  void Apply(const std::shared_ptr<engine::Material>& body);
};
