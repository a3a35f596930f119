/*
 * Dresses a two-slot skin through MatController and checks the skin's material list, the
 * controller's mats and the renderer of the torso part. The controller gets its materials before
 * the first frame, which must already put on red without a call. Then each colour method runs in
 * turn and has to take effect at once, with no frame in between.
 */
#include "game/gameplay/MatController.h"

#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "game/gameplay/CharacterSkin.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Material;
using enemytest::EnemyTest;

namespace {

class MatControllerTest : public EnemyTest {
 public:
  std::shared_ptr<Material> head = Material::Create({1, 0.8f, 0.6f, 1}), red = Material::Create({1, 0, 0, 1}),
                            blue = Material::Create({0, 0, 1, 1}), yellow = Material::Create({1, 1, 0, 1}),
                            green = Material::Create({0, 1, 0, 1}), pink = Material::Create({1, 0.5f, 0.7f, 1});
};

}  // namespace

TEST_F(MatControllerTest, StartsRedAndEachControlDressesInItsColour) {
  GameObject* o = GameObject::Create("Preview");
  auto* renderer = o->AddComponent<CharacterSkin>();
  auto* torso = GameObject::Create("ChestMesh")->AddComponent<engine::MeshRenderer>();
  renderer->AddPart(torso, CharacterSkin::kBodySlot);
  auto* mc = o->AddComponent<MatController>();
  mc->matHead = head;
  mc->matRed = red;
  mc->matBlue = blue;
  mc->matYellow = yellow;
  mc->matGreen = green;
  mc->matPink = pink;
  h().Step();
  using Mats = std::vector<std::shared_ptr<Material>>;
  EXPECT_EQ(renderer->materials(), (Mats{head, red}));
  // Member pointers let one loop cover the five methods. Red comes last because it is also the
  // starting colour: run first, a Red that did nothing would go unnoticed.
  const struct {
    void (MatController::*action)();
    std::shared_ptr<Material> MatControllerTest::*colour;
  } cases[] = {{&MatController::Blue, &MatControllerTest::blue},     {&MatController::Yellow, &MatControllerTest::yellow},
               {&MatController::Green, &MatControllerTest::green},   {&MatController::Pink, &MatControllerTest::pink},
               {&MatController::Red, &MatControllerTest::red}};
  for (const auto& c : cases) {
    (mc->*c.action)();
    EXPECT_EQ(renderer->materials(), (Mats{head, this->*c.colour}));
    EXPECT_EQ(mc->mats, renderer->materials());
    EXPECT_EQ(torso->material(), this->*c.colour);
  }
}
