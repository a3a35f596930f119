/*
 * Checks how a character gets its skin from the player chosen in GameManager and from direct
 * colour changes. The choice is stored before the character's first frame, which turns it into two
 * materials, the head's and the colour's. These must show up in the skin's list, in the
 * component's mats and on the part renderers. The last test covers characters that have no parts
 * or no skin at all.
 */
#include "game/gameplay/PlayerMaterialChange.h"

#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "game/gameplay/CharacterSkin.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Material;
using enemytest::EnemyTest;

namespace {

class SkinTest : public EnemyTest {
 public:
  // A character of two parts: the head takes the first material, the torso the second.
  PlayerMaterialChange* MakeCharacter() {
    GameObject* o = GameObject::Create("Character");
    headPart = GameObject::Create("HeadMesh")->AddComponent<engine::MeshRenderer>();
    torsoPart = GameObject::Create("ChestMesh")->AddComponent<engine::MeshRenderer>();
    headPart->transform()->SetParent(o->transform(), false);
    torsoPart->transform()->SetParent(o->transform(), false);
    renderer = o->AddComponent<CharacterSkin>();
    renderer->AddPart(headPart, CharacterSkin::kHeadSlot);
    renderer->AddPart(torsoPart, CharacterSkin::kBodySlot);
    // The white body material is none of the five colours, so a torso that was never dressed can't
    // pass for a dressed one.
    renderer->SetMaterials({head, body});
    auto* skin = o->AddComponent<PlayerMaterialChange>();
    skin->matHead = head;
    skin->matYellow = yellow;
    skin->matRed = red;
    skin->matBlue = blue;
    skin->matGreen = green;
    skin->matPink = pink;
    return skin;
  }
  std::shared_ptr<Material> head = Material::Create({1, 0.8f, 0.6f, 1}), body = Material::Create({1, 1, 1, 1}),
                            yellow = Material::Create({1, 1, 0, 1}), red = Material::Create({1, 0, 0, 1}),
                            blue = Material::Create({0, 0, 1, 1}), green = Material::Create({0, 1, 0, 1}),
                            pink = Material::Create({1, 0.5f, 0.7f, 1});
  // Each MakeCharacter call overwrites these three, so they refer to the newest character only.
  CharacterSkin* renderer = nullptr;
  engine::MeshRenderer* headPart = nullptr;
  engine::MeshRenderer* torsoPart = nullptr;
};

}  // namespace

TEST_F(SkinTest, TheChosenCharacterPicksTheSkin) {
  // 0 to 4 select the colours in table order; 5, 7 and -1 match none of them and fall back to
  // yellow, the colour of 0.
  const struct {
    int currentPlayer;
    std::shared_ptr<Material> SkinTest::*colour;
  } cases[] = {{0, &SkinTest::yellow}, {1, &SkinTest::red},   {2, &SkinTest::blue},   {3, &SkinTest::green},
               {4, &SkinTest::pink},   {5, &SkinTest::yellow}, {7, &SkinTest::yellow}, {-1, &SkinTest::yellow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currentPlayer);
    // Must be set before the step, since the component takes over the number in the character's
    // first frame.
    GameManager::Instance().CurrentPlayer = c.currentPlayer;
    PlayerMaterialChange* skin = MakeCharacter();
    h().Step();
    EXPECT_EQ(skin->currentPlayer, c.currentPlayer);
    EXPECT_EQ(renderer->materials(), (std::vector<std::shared_ptr<Material>>{head, this->*c.colour}));
    EXPECT_EQ(skin->mats, renderer->materials());
    EXPECT_EQ(headPart->material(), head);
    EXPECT_EQ(torsoPart->material(), this->*c.colour);
    // Removes this round's character at once, so the next step runs only the newest one.
    engine::DestroyImmediate(skin->gameObject());
  }
}

TEST_F(SkinTest, EveryChangeLeavesExactlyTheHeadAndTheColour) {
  const struct {
    void (PlayerMaterialChange::*change)();
    std::shared_ptr<Material> SkinTest::*colour;
  } cases[] = {{&PlayerMaterialChange::ChangeRed, &SkinTest::red},
               {&PlayerMaterialChange::ChangeBlue, &SkinTest::blue},
               {&PlayerMaterialChange::ChangeGreen, &SkinTest::green},
               {&PlayerMaterialChange::ChangePink, &SkinTest::pink},
               {&PlayerMaterialChange::ChangeYellow, &SkinTest::yellow}};
  PlayerMaterialChange* skin = MakeCharacter();
  // A skin with three materials is cut back to two.
  renderer->SetMaterials({body, body, body});
  h().Step();
  for (const auto& c : cases) {
    (skin->*c.change)();
    // Stops the test on a wrong size, because the next checks index the list.
    ASSERT_EQ(renderer->materials().size(), 2u);
    EXPECT_EQ(renderer->materials()[0], head);
    EXPECT_EQ(renderer->materials()[1], this->*c.colour);
    EXPECT_EQ(skin->mats, renderer->materials());
    EXPECT_EQ(torsoPart->material(), this->*c.colour);
  }
}

TEST_F(SkinTest, ASkinWithoutPartsDressesTheOwnRendererAndAMissingSkinIsSkipped) {
  // Player 2 is blue, so only matHead and matBlue have to be filled in.
  GameManager::Instance().CurrentPlayer = 2;
  GameObject* o = GameObject::Create("Single Mesh");
  auto* mesh = o->AddComponent<engine::MeshRenderer>();
  o->AddComponent<CharacterSkin>();
  auto* skin = o->AddComponent<PlayerMaterialChange>();
  skin->matHead = head;
  skin->matBlue = blue;
  GameObject* bare = GameObject::Create("No Renderer");
  auto* lone = bare->AddComponent<PlayerMaterialChange>();
  lone->matHead = head;
  lone->matBlue = blue;
  h().Step();
  // With no part added, the skin passes the whole list to the MeshRenderer on its own object.
  EXPECT_EQ(mesh->materials(), (std::vector<std::shared_ptr<Material>>{head, blue}));
  EXPECT_EQ(lone->mats, (std::vector<std::shared_ptr<Material>>{head, blue})) << "remembered without a renderer";
}
