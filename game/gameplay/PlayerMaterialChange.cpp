/*
 * Dresses the character once, at start, by the game manager's current player index. A table of
 * member function pointers maps the index to a colour method, which passes its material to Apply.
 */
#include "game/gameplay/PlayerMaterialChange.h"

#include "game/gameplay/CharacterSkin.h"
#include "game/core/GameManager.h"

namespace {

// The skin of each character index; any other index (0 included) wears yellow.
struct SkinByPlayer {
  std::int32_t player;
  void (PlayerMaterialChange::*change)();
};
constexpr SkinByPlayer kSkins[] = {
    {1, &PlayerMaterialChange::ChangeRed},
    {2, &PlayerMaterialChange::ChangeBlue},
    {3, &PlayerMaterialChange::ChangeGreen},
    {4, &PlayerMaterialChange::ChangePink},
};
constexpr auto kDefaultSkin = &PlayerMaterialChange::ChangeYellow;

}  // namespace

void PlayerMaterialChange::OnStart() {
  // Needed before the colour method runs, since Apply skips an empty reference.
  render = GetComponent<CharacterSkin>();
  currentPlayer = GameManager::Instance().CurrentPlayer;
  auto change = kDefaultSkin;
  // Index 3 matches the third row and gives green; index 5 matches none and keeps the default.
  for (const SkinByPlayer& s : kSkins)
    if (s.player == currentPlayer) change = s.change;
  (this->*change)();
}

void PlayerMaterialChange::ChangeRed() { Apply(matRed); }
void PlayerMaterialChange::ChangeBlue() { Apply(matBlue); }
void PlayerMaterialChange::ChangeGreen() { Apply(matGreen); }
void PlayerMaterialChange::ChangePink() { Apply(matPink); }
void PlayerMaterialChange::ChangeYellow() { Apply(matYellow); }

void PlayerMaterialChange::Apply(const std::shared_ptr<engine::Material>& body) {
  // The order matters: head material first, then body.
  mats = {matHead, body};
  if (CharacterSkin* r = render.Get()) r->SetMaterials(mats);
}
