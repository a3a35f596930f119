#pragma once
// Colour skins chosen by controls: Red(), Blue(), Yellow(), Green() and Pink() dress the
// own renderer in that colour (head material first, then the colour). Starts in red.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

class CharacterSkin;

class MatController : public engine::Component {
 public:
  engine::Ref<CharacterSkin> render;  // the own skinned renderer (set at start)
  std::vector<std::shared_ptr<engine::Material>> mats;  // the list last applied
  std::shared_ptr<engine::Material> matHead, matRed, matBlue, matYellow, matGreen, matPink;

  // [SECTION] Control actions
  void Red() { ChangeRed(); }
  void Blue() { ChangeBlue(); }
  void Yellow() { ChangeYellow(); }
  void Green() { ChangeGreen(); }
  void Pink() { ChangePink(); }

  // [SECTION] Skin changes
  void ChangeRed();
  void ChangeBlue();
  void ChangeYellow();
  void ChangeGreen();
  void ChangePink();

 protected:
  void OnStart() override;

 private:
  void Apply(const std::shared_ptr<engine::Material>& body);
};
