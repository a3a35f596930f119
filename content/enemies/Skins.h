#pragma once
// The colour skins of a humanoid character: a head material and five body colours,
// shared by every copy, each under a resource path ("Skins/Red" ...). A humanoid from
// content/characters gets the game's skin components through the helpers below.
#include <memory>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

class CharacterSkin;
class MatController;
class PlayerMaterialChange;

namespace content::enemies {

inline constexpr std::string_view kSkinHeadPath = "Skins/Head";
inline constexpr std::string_view kSkinYellowPath = "Skins/Yellow";
inline constexpr std::string_view kSkinRedPath = "Skins/Red";
inline constexpr std::string_view kSkinBluePath = "Skins/Blue";
inline constexpr std::string_view kSkinGreenPath = "Skins/Green";
inline constexpr std::string_view kSkinPinkPath = "Skins/Pink";
// The enemy gunmen's own clothes (not a player skin).
inline constexpr std::string_view kEnemyBodyPath = "Skins/Enemy Body";

// Makes the materials (once per process; they hold no engine resources).
void CreateSkins();
// The material under a skin path, or null for an unknown path.
std::shared_ptr<engine::Material> LoadSkin(std::string_view path);

// A CharacterSkin on the humanoid's root, spreading its materials over the body parts
// exactly as the humanoid's own skin does (head part first entry, the rest second).
CharacterSkin* AttachCharacterSkin(engine::GameObject* humanoid);
// The playable character's skin: CharacterSkin plus PlayerMaterialChange with the head
// and the five colours; at start it wears the colour of the game manager's CurrentPlayer.
PlayerMaterialChange* AddPlayerSkin(engine::GameObject* humanoid);
// A preview whose colour controls call Red() … Pink(): CharacterSkin plus MatController.
MatController* AddSkinPreview(engine::GameObject* humanoid);

}  // namespace content::enemies
