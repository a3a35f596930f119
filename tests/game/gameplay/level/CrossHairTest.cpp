// The crosshair: the aim assist's choice of marker and its pull, the markers it keeps,
// and manual aim (the drag follows the finger and stops at the band's edges).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LevelFixture.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/gameplay/CrossHair.h"

namespace leveltest {
namespace {

using engine::Vector2;

// Scene and helpers for the crosshair tests. Build may run several times in one test, but it only
// appends to targets and overwrites the other pointers, so the caller has to clear the list and
// destroy the previous scene first.
class CrossHairTest : public LevelTest {
 protected:
  // A camera at the origin looking along +z, the crosshair at `start` (screen pixels)
  // under a plain parent at the origin, so positions are pixels, and aim targets at
  // the given world points.
  void Build(Vector3 start, const std::vector<Vector3>& targets, bool assist, float aimSpeed = 2) {
    GameManager::Instance().AutoAim = assist;
    h().engine().BeginBuild();
    GameObject* camObject = GameObject::Create("Player Camera");
    camObject->SetTag("Player Camera");
    camera = camObject->AddComponent<engine::Camera>();
    camera->fieldOfView = 60;
    for (Vector3 p : targets) {
      GameObject* t = GameObject::Create("Aim Target");
      t->SetTag("Aim Target");
      t->transform()->SetPosition(p);
      // The parameter hides the member of the same name, hence this->.
      this->targets.push_back(t);
    }
    GameObject* hud = GameObject::Create("HUD");
    GameObject* mark = GameObject::Create("Crosshair");
    mark->transform()->SetParent(hud->transform(), false);
    mark->transform()->SetPosition(start);
    crosshair = mark->AddComponent<CrossHair>();
    crosshair->aimSpeed = aimSpeed;
    // Fractions of the screen height: at 720 pixels the band runs from 144 to 576.
    crosshair->min = 0.2f;
    crosshair->max = 0.8f;
    crosshair->sensitivity = 1;
    // One pixel of drag is one pixel of crosshair at this depth behind the camera.
    crosshair->ScreenPoint = {0, 0, -float(engine::Screen::height()) / (2.0f * std::tan(30.0f * 3.14159265f / 180))};
    crosshair->prefab = Counting("Aim Marker", &markersBuilt);
    h().engine().EndBuild();
  }

  Vector3 Position() const { return crosshair->transform()->position(); }
  Vector3 Screen(int target) const { return camera->WorldToScreenPoint(targets[size_t(target)]->transform()->position()); }

  int markersBuilt = 0;
  engine::Camera* camera = nullptr;
  CrossHair* crosshair = nullptr;
  std::vector<GameObject*> targets;
};

TEST_F(CrossHairTest, AssistPullsTowardsTheNearestMarkerByAimSpeedTimesFrameTime) {
  struct Case {
    const char* name;
    Vector3 start;
    std::vector<Vector3> targets;
    // Index of the target that is nearest in pixels. In the first case, seen from (640, 360),
    // target 0 at (4, 2, 10) lands about 279 pixels away and target 1 at (-1, 1, 10) about 88, so
    // 1 is chosen.
    int chosen;
    float aimSpeed;
  };
  // The camera maps world (x, y, 10) to pixel (640 + 62.35 x, 360 + 62.35 y).
  const Case cases[] = {
      {"nearer second target", {640, 360, 0}, {{4, 2, 10}, {-1, 1, 10}}, 1, 2},
      {"nearer first target", {200, 300, 0}, {{-5, 0, 10}, {5, 1, 10}}, 0, 5},
      {"tie goes to the first listed", {640, 360, 0}, {{3, 0, 10}, {-3, 0, 10}}, 0, 2},
      {"tie, other order", {640, 360, 0}, {{-3, 0, 10}, {3, 0, 10}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Still lists the destroyed objects of the round before.
    targets.clear();
    Build(c.start, c.targets, true, c.aimSpeed);
    h().Step();
    ASSERT_EQ(crosshair->count, int(c.targets.size()));
    ASSERT_EQ(crosshair->ScreenTargets.size(), c.targets.size());
    for (size_t i = 0; i < c.targets.size(); ++i)
      EXPECT_EQ(crosshair->ScreenTargets[i]->transform()->position(), Screen(int(i))) << "marker " << i;
    EXPECT_EQ(crosshair->autoAimTarget.Get(), crosshair->ScreenTargets[size_t(c.chosen)].Get());
    Vector3 aim = Screen(c.chosen);
    // In the second case target 0 sits at pixel x 328.25, so with a frame of 1/60 s t is 5/60 and
    // x moves from 200 to about 210.7.
    float t = c.aimSpeed * engine::Time::deltaTime;
    Vector3 p = Position();
    EXPECT_NEAR(p.x, c.start.x + (aim.x - c.start.x) * t, 1e-3);
    EXPECT_NEAR(p.z, c.start.z + (aim.z - c.start.z) * t, 1e-3) << "all three components move";
    // The aim point shakes downwards only, by up to 3 pixels.
    EXPECT_LE(p.y, c.start.y + (aim.y - c.start.y) * t + 1e-3);
    // The shake is scaled by t like the rest of the pull: with aimSpeed 2 and 1/60 s, 3 pixels
    // shift the crosshair by at most 0.1.
    EXPECT_GE(p.y, c.start.y + (aim.y - 3 - c.start.y) * t - 1e-3);
    // autoPos is the shaken aim point itself, so here the full 3 pixels apply.
    EXPECT_LE(crosshair->autoPos.y, aim.y + 1e-4);
    EXPECT_GE(crosshair->autoPos.y, aim.y - 3 - 1e-4);
    for (GameObject* o : targets) engine::Destroy(o);
    engine::Destroy(camera->gameObject());
    engine::Destroy(crosshair->transform()->root()->gameObject());
    // This step lets the destruction finish, so that the next round doesn't find the old tagged
    // camera and targets.
    h().Step();
  }
}

TEST_F(CrossHairTest, MarkersFollowTheTargetCountAndGoWithTheAssist) {
  Build({640, 360, 0}, {{1, 0, 10}, {-1, 0, 10}}, true);
  h().Step();
  EXPECT_EQ(markersBuilt, 2);
  h().Step(5);
  EXPECT_EQ(markersBuilt, 2) << "the same number of targets keeps the markers";
  targets[1]->SetTag("Untagged");  // a unit died
  h().Step();
  EXPECT_EQ(crosshair->count, 1);
  // Two markers from before plus one new one; keeping an old marker would leave the total at 2.
  EXPECT_EQ(markersBuilt, 3) << "a changed number rebuilds every marker";
  crosshair->AutoAimToggle();
  EXPECT_FALSE(GameManager::Instance().AutoAim);
  Vector3 before = Position();
  h().Step();
  EXPECT_EQ(crosshair->count, 0);
  EXPECT_TRUE(crosshair->ScreenTargets.empty());
  h().Step(10);
  EXPECT_EQ(Position(), before) << "without the assist the crosshair stays put";
  // An empty ScreenTargets doesn't prove that the objects are gone, so markers are also counted in
  // the scene by name. They never got a tag of their own, hence "Untagged".
  int live = 0;
  for (GameObject* o : GameObject::FindGameObjectsWithTag("Untagged")) live += o->name() == "Aim Marker";
  EXPECT_EQ(live, 0);
}

TEST_F(CrossHairTest, DragFollowsTheFingerWithinTheBand) {
  struct Case {
    const char* name;
    Vector2 move;  // finger movement after the drag began, pixels
    Vector2 expected;
  };
  const float w = float(engine::Screen::width()), hgt = float(engine::Screen::height());
  // Expected positions are start plus move, then limited: x to the screen width, y to the band. In
  // the second row 360 - 1000 = -640 becomes 144, while x still moves to 670.
  const Case cases[] = {
      {"inside the band", {120, 50}, {760, 410}},
      {"below the band", {30, -1000}, {670, 0.2f * hgt}},
      {"above the band", {0, 1000}, {640, 0.8f * hgt}},
      {"off the left edge", {-2000, 0}, {0, 360}},
      {"off the right edge", {2000, 10}, {w, 370}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    targets.clear();
    Build({640, 360, 0}, {}, false);
    h().Step();
    // The finger goes down 260 pixels to the right of the crosshair, so a drag that jumped to the
    // finger instead of following its movement would fail the first check.
    Vector2 finger{900, 300};
    engine::InputInjector::MouseMove(finger);
    h().Step();
    crosshair->BeginTouch();
    crosshair->BeginDrag();
    h().Step();
    EXPECT_NEAR(Position().x, 640, 1e-2) << "starting a drag does not move the crosshair";
    EXPECT_NEAR(Position().y, 360, 1e-2);
    engine::InputInjector::MouseMove(finger + c.move);
    h().Step();
    EXPECT_NEAR(Position().x, c.expected.x, 0.05);
    EXPECT_NEAR(Position().y, c.expected.y, 0.05);
    EXPECT_EQ(Position().z, 0);
    crosshair->EndTouch();
    // Moving the finger back after the release would pull the crosshair along if the drag were
    // still active.
    engine::InputInjector::MouseMove(finger);
    Vector3 released = Position();
    h().Step(3);
    EXPECT_EQ(Position(), released) << "after the release nothing moves it";
    engine::Destroy(camera->gameObject());
    engine::Destroy(crosshair->transform()->root()->gameObject());
    h().Step();
  }
}

}  // namespace
}  // namespace leveltest
