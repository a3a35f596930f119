/*
 * Creates the skin materials from one table and wires them to humanoids. The table lives as long
 * as the process, and CreateSkins fills its empty material slots, so LoadSkin hands out the same
 * shared material for a path each time. AttachCharacterSkin prepares the CharacterSkin that both
 * AddPlayerSkin and AddSkinPreview need before they add their own component and give it the
 * colours.
 */
#include "content/enemies/Skins.h"

#include <array>
#include <string>

#include "content/characters/Humanoid.h"
#include "content/characters/HumanoidSkin.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/CharacterSkin.h"
#include "game/gameplay/MatController.h"
#include "game/gameplay/PlayerMaterialChange.h"

namespace content::enemies {

using engine::Material;
using engine::Rgb;

namespace {

struct SkinEntry {
  std::string_view path;
  engine::Color color;
  float glossiness;
  std::shared_ptr<Material> material;
};

// The one table of skins: path, colour, and the material made from them.
std::array<SkinEntry, 7>& Table() {
  static std::array<SkinEntry, 7> table{{
      {kSkinHeadPath, Rgb(232, 186, 150), 0.1f, nullptr},   {kSkinYellowPath, Rgb(242, 196, 38), 0.15f, nullptr},
      {kSkinRedPath, Rgb(206, 48, 44), 0.15f, nullptr},     {kSkinBluePath, Rgb(44, 98, 204), 0.15f, nullptr},
      {kSkinGreenPath, Rgb(62, 158, 72), 0.15f, nullptr},   {kSkinPinkPath, Rgb(236, 120, 176), 0.15f, nullptr},
      {kEnemyBodyPath, Rgb(58, 52, 56), 0.05f, nullptr},
  }};
  return table;
}

// A template because the two components are filled through equally named fields; a new colour
// needs the field in both.
template <class SkinComponent>
void FillColours(SkinComponent* c) {
  c->matHead = LoadSkin(kSkinHeadPath);
  c->matYellow = LoadSkin(kSkinYellowPath);
  c->matRed = LoadSkin(kSkinRedPath);
  c->matBlue = LoadSkin(kSkinBluePath);
  c->matGreen = LoadSkin(kSkinGreenPath);
  c->matPink = LoadSkin(kSkinPinkPath);
}

}  // namespace

void CreateSkins() {
  for (SkinEntry& e : Table()) {
    // Keeps a material once made, so pointers already handed out stay the shared ones.
    if (e.material) continue;
    e.material = Material::Create(e.color, e.glossiness);
    e.material->name = std::string(e.path);
  }
}

std::shared_ptr<Material> LoadSkin(std::string_view path) {
  // Fills the table on demand, so a load works even before Register has run.
  CreateSkins();
  for (const SkinEntry& e : Table())
    if (e.path == path) return e.material;
  return nullptr;
}

CharacterSkin* AttachCharacterSkin(engine::GameObject* humanoid) {
  if (!humanoid) return nullptr;
  // Returning early keeps the parts from being added a second time.
  if (auto* existing = humanoid->GetComponent<CharacterSkin>()) return existing;
  auto* skin = humanoid->AddComponent<CharacterSkin>();
  // Starts from the look the humanoid was built with.
  if (auto* own = humanoid->GetComponent<HumanoidSkin>()) skin->SetMaterials(own->materials());
  for (const BodyPartSpec& part : BodyParts()) {
    engine::Transform* t = humanoid->transform()->Find(BodyPartObjectName(part.bone));
    // A body part without an object is skipped, not treated as an error.
    if (!t) continue;
    if (auto* r = t->gameObject()->GetComponent<engine::MeshRenderer>())
      skin->AddPart(r, part.material == BodyPartMaterial::Head ? CharacterSkin::kHeadSlot : CharacterSkin::kBodySlot);
  }
  return skin;
}

PlayerMaterialChange* AddPlayerSkin(engine::GameObject* humanoid) {
  if (!AttachCharacterSkin(humanoid)) return nullptr;
  auto* change = humanoid->AddComponent<PlayerMaterialChange>();
  FillColours(change);
  return change;
}

MatController* AddSkinPreview(engine::GameObject* humanoid) {
  if (!AttachCharacterSkin(humanoid)) return nullptr;
  auto* preview = humanoid->AddComponent<MatController>();
  FillColours(preview);
  return preview;
}

}  // namespace content::enemies
