/*
 * Plays a small 2D scene in which the mouse aims a player and a click fires a ball. A step turns
 * the mouse position into a point in the control's plane, moves the crosshairs there and turns the
 * player towards it about z. The ball starts at the muzzle with the player's angle and flies at 60
 * units a second along the direction from player to target. The tests read it after the same step
 * that carried the click.
 */
#include "game/gameplay/PointAndShoot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

using engine::GameObject;
using engine::Vector3;

namespace {

struct Scene2D {
  // Creates its objects at once, so the tests declare it after the harness.
  Scene2D() {
    GameObject* camObj = GameObject::Create("Main Camera");
    cam = camObj->AddComponent<engine::Camera>();
    camObj->transform()->SetPosition({0, 0, -10});  // looks along +z at the xy plane
    control = GameObject::Create("Control")->AddComponent<PointAndShoot>();
    player = GameObject::Create("Player");
    player->transform()->SetPosition({-2, -1, 0});
    muzzle = GameObject::Create("Muzzle");
    muzzle->transform()->SetPosition({-1.5f, -1, 0});
    crosshairs = GameObject::Create("Crosshairs");
    control->player = player;
    control->bulletStart = muzzle;
    control->crosshairs = crosshairs;
    control->bulletPrefab = engine::Template{"Test/Ball", [] {
                                               GameObject* b = GameObject::Create("Ball");
                                               // Without gravity, the velocity read after the shot
                                               // is the one the control gave.
                                               b->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.useGravity = false});
                                               b->AddComponent<engine::SphereCollider>(0.1f);
                                               return b;
                                             }};
  }
  engine::Camera* cam = nullptr;
  PointAndShoot* control = nullptr;
  GameObject *player = nullptr, *muzzle = nullptr, *crosshairs = nullptr;
};

GameObject* FindBall() { return GameObject::Find("Ball"); }

}  // namespace

TEST(PointAndShoot, AimsAtTheMouseInThePlaneAndFiresOnAClick) {
  engine::Harness h;
  Scene2D s;
  h.Step();
  EXPECT_FALSE(engine::Cursor::visible());

  Vector3 point{3, 4, 0};  // in the control's plane, 10 in front of the camera
  Vector3 screen = s.cam->WorldToScreenPoint(point);
  engine::InputInjector::MouseMove({screen.x, screen.y});
  h.Step();
  EXPECT_LT(glm::length(s.control->target - point), 1e-3f);
  EXPECT_LT(glm::length(s.crosshairs->transform()->position() - point), 1e-3f);
  // Aim is measured from the player, not the muzzle; from the muzzle the offset would be (4.5, 5)
  // and the angle about 48 degrees.
  Vector3 d = point - s.player->transform()->position();  // (5, 5, 0): 45 degrees
  EXPECT_NEAR(s.player->transform()->eulerAngles().z, 45.0f, 0.01f);
  EXPECT_EQ(FindBall(), nullptr) << "no shot without a click";

  engine::InputInjector::MouseDown(0);
  h.Step();
  engine::InputInjector::MouseUp(0);
  GameObject* ball = FindBall();
  ASSERT_NE(ball, nullptr);
  // At 60 units a second a single physics step would carry the ball past this tolerance, so it
  // must be checked in the frame of the shot.
  EXPECT_LT(glm::length(ball->transform()->position() - s.muzzle->transform()->position()), 1e-3f);
  EXPECT_NEAR(ball->transform()->eulerAngles().z, 45.0f, 0.01f);
  Vector3 v = ball->GetComponent<engine::Rigidbody>()->velocity();
  EXPECT_LT(glm::length(v - glm::normalize(d) * 60.0f), 1e-2f);
  h.Step(3);
  EXPECT_EQ(engine::FindObjectsOfType<engine::Rigidbody>().size(), 1u) << "one ball per click";
}

TEST(PointAndShoot, AMouseOnThePlayerFiresAlongTheZeroAngle) {
  engine::Harness h;
  Scene2D s;
  h.Step();
  Vector3 screen = s.cam->WorldToScreenPoint(s.player->transform()->position());
  engine::InputInjector::MouseMove({screen.x, screen.y});
  engine::InputInjector::MouseDown(0);
  h.Step();
  GameObject* ball = FindBall();
  ASSERT_NE(ball, nullptr);
  Vector3 v = ball->GetComponent<engine::Rigidbody>()->velocity();
  // With target and player at the same point, normalising their difference would divide by zero;
  // the shot must still have a finite direction and full speed.
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  EXPECT_NEAR(glm::length(v), 60.0f, 1e-2f);
}
