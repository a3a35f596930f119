#include "game/gameplay/PlayerMaterialChange.h"

#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Material;
using enemytest::EnemyTest;

namespace {

class SkinTest : public EnemyTest {
 public:
  PlayerMaterialChange* MakeCharacter() {
    GameObject* o = GameObject::Create("Character");
    renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterials({body});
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
  engine::MeshRenderer* renderer = nullptr;
};

}  // namespace

TEST_F(SkinTest, TheChosenCharacterPicksTheSkin) {
  const struct {
    int currentPlayer;
    std::shared_ptr<Material> SkinTest::*colour;
  } cases[] = {{0, &SkinTest::yellow}, {1, &SkinTest::red},   {2, &SkinTest::blue},   {3, &SkinTest::green},
               {4, &SkinTest::pink},   {5, &SkinTest::yellow}, {7, &SkinTest::yellow}, {-1, &SkinTest::yellow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currentPlayer);
    GameManager::Instance().CurrentPlayer = c.currentPlayer;
    PlayerMaterialChange* skin = MakeCharacter();
    h().Step();
    EXPECT_EQ(skin->currentPlayer, c.currentPlayer);
    EXPECT_EQ(renderer->materials(), (std::vector<std::shared_ptr<Material>>{head, this->*c.colour}));
    EXPECT_EQ(skin->mats, renderer->materials());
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
  // A renderer with three materials is cut back to two.
  renderer->SetMaterials({body, body, body});
  h().Step();
  for (const auto& c : cases) {
    (skin->*c.change)();
    ASSERT_EQ(renderer->materials().size(), 2u);
    EXPECT_EQ(renderer->materials()[0], head);
    EXPECT_EQ(renderer->materials()[1], this->*c.colour);
    EXPECT_EQ(skin->mats, renderer->materials());
  }
}
