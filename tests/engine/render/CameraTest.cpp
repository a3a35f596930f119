// Cameras: world <-> screen mappings round trip at the same depth, screen rays go through
// the pixel they were made for, in landscape and portrait, and cameras are found by tag.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/headless/Harness.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {

// Tangent of half the 60 degree field of view these tests use. At depth 10 the top edge of the
// view is 10 * 0.577 = 5.77 above its centre.
constexpr float kTan30 = 0.57735027f;

void ExpectNear(Vector3 a, Vector3 b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Where a ray meets the plane n.p = d (n unit).
Vector3 HitPlane(const Ray& ray, Vector3 n, float d) {
  // Puts origin + t * direction into the plane equation and solves for t. The ray must not run
  // parallel to the plane, or the divisor is zero. A negative t would still give a point, one
  // behind the origin, which is why the sign is checked next.
  float t = (d - glm::dot(n, ray.origin)) / glm::dot(n, ray.direction);
  EXPECT_GT(t, 0) << "the plane lies behind the ray";
  return ray.GetPoint(t);
}

class CameraTest : public ::testing::Test {
 protected:
  Harness h;
  // Passing the same point for position and lookAt skips the turn, since there is no direction to
  // face. The camera then keeps the unrotated pose and looks along +z, which lets several tests
  // write their expected points by hand.
  Camera* MakeCamera(Vector3 position, Vector3 lookAt, float fov = 60) {
    GameObject* o = GameObject::Create("Camera");
    o->transform()->SetPosition(position);
    if (lookAt != position) o->transform()->LookAt(lookAt);
    Camera* c = o->AddComponent<Camera>();
    c->fieldOfView = fov;
    return c;
  }
};

struct ScreenCase {
  const char* name;
  int width, height;
};
constexpr ScreenCase kScreens[] = {{"landscape", 1280, 720}, {"portrait", 720, 1280}};

TEST_F(CameraTest, WorldToScreenToWorldReturnsThePointAtItsDepth) {
  Camera* cam = MakeCamera({3, 7, -12}, {-2, 0.5f, 20}, 55);
  // All five lie in front of the camera, and the fourth is the point it looks at. In portrait the
  // last one falls beside the picture, so the mapping also has to hold for pixels outside the
  // screen.
  const Vector3 points[] = {{0, 0, 0}, {-5, 2, 30}, {8, -1, 4}, {-2, 0.5f, 20}, {40, 10, 150}};
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(s.name);
    Screen::SetResolution(s.width, s.height);
    ASSERT_EQ(Screen::width(), s.width);
    EXPECT_EQ(Screen::orientation(), s.height > s.width ? ScreenOrientation::Portrait : ScreenOrientation::Landscape);
    for (Vector3 p : points) {
      Vector3 screen = cam->WorldToScreenPoint(p);
      // The depth is the distance along the camera's forward.
      EXPECT_NEAR(screen.z, glm::dot(p - cam->transform()->position(), cam->transform()->forward()), 1e-3f);
      ExpectNear(cam->ScreenToWorldPoint(screen), p, 2e-3f, "world -> screen -> world");
    }
    // And the other way: a pixel at a depth maps back to the same pixel.
    for (Vector3 px : {Vector3{0, 0, 5}, Vector3{float(s.width), float(s.height), 80},
                       Vector3{s.width * 0.25f, s.height * 0.8f, 12}}) {
      // The tolerance counts pixels in x and y but world units in z, so it is wider than the one
      // for the world round trip above.
      ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(px)), px, 2e-2f, "screen -> world -> screen");
    }
  }
}

TEST_F(CameraTest, TheCentreOfTheScreenLooksAlongTheCameraAndTheEdgesAtHalfTheFieldOfView) {
  // At the origin looking along +z: right is +x, up is +y.
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(s.name);
    Screen::SetResolution(s.width, s.height);
    const float aspect = float(s.width) / float(s.height);
    EXPECT_FLOAT_EQ(cam->aspect(), aspect);
    const float w = float(s.width), hgt = float(s.height);
    struct Pixel {
      float x, y;
      Vector3 hitAtZ10;  // where the ray meets the plane z = 10
    };
    // The field of view is vertical, so only x scales with the aspect. The right edge at depth 10
    // is 5.77 * 1.778 = 10.26 in landscape and 5.77 * 0.5625 = 3.25 in portrait, while the top
    // stays at 5.77. Pixel y grows upwards from the bottom left corner: in the last row x is half
    // way to the right edge and y half way down to the bottom, hence 5 and -5.
    const Pixel pixels[] = {
        {w / 2, hgt / 2, {0, 0, 10}},
        {w, hgt / 2, {10 * kTan30 * aspect, 0, 10}},
        {w / 2, hgt, {0, 10 * kTan30, 10}},
        {0, 0, {-10 * kTan30 * aspect, -10 * kTan30, 10}},
        {w * 0.75f, hgt * 0.25f, {5 * kTan30 * aspect, -5 * kTan30, 10}},
    };
    for (const Pixel& p : pixels) {
      Ray ray = cam->ScreenPointToRay({p.x, p.y, 0});
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // Comparing z with the near distance works because this camera sits at the origin and looks
      // along +z.
      EXPECT_NEAR(ray.origin.z, cam->nearClipPlane, 1e-4f) << "rays start on the near plane";
      ExpectNear(HitPlane(ray, {0, 0, 1}, 10), p.hitAtZ10, 1e-3f, "ray hit");
      // Depth is measured along the camera's forward and not along the ray, so a corner pixel at
      // depth 10 also lands on the plane z = 10.
      ExpectNear(cam->ScreenToWorldPoint({p.x, p.y, 10}), p.hitAtZ10, 1e-3f, "screen point at depth 10");
    }
  }
}

TEST_F(CameraTest, ARayThroughThePixelOfAGroundPointHitsIt) {
  // A game camera above the sea looking down at it: tapping a boat's pixel finds the boat.
  Camera* cam = MakeCamera({0, 12, -18}, {0, 0, 10}, 55);
  const Vector3 groundPoints[] = {{0, 0, 10}, {-9, 0, 25}, {6, 0, 3}, {14, 0, 60}};
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(s.name);
    Screen::SetResolution(s.width, s.height);
    for (Vector3 g : groundPoints) {
      Vector3 px = cam->WorldToScreenPoint(g);
      // Skipped points differ between the two screens. The first point is the one the camera looks
      // at, so it projects to the centre and at least one point is checked in each orientation.
      if (px.x < 0 || px.x > s.width || px.y < 0 || px.y > s.height) continue;  // off this screen
      ExpectNear(HitPlane(cam->ScreenPointToRay(px), {0, 1, 0}, 0), g, 5e-3f, "ground hit");
    }
  }
  // A pixel straight down the middle of a camera looking straight down lands below it.
  Camera* top = MakeCamera({4, 20, 6}, {4, 0, 6.0001f}, 40);
  // The camera's target is 0.0001 off in z, so its view direction is not exactly parallel to the
  // world's up axis, where a look-at rotation has no defined roll. The shift on the ground is far
  // below the 0.01 tolerance.
  Screen::SetResolution(1280, 720);
  ExpectNear(HitPlane(top->ScreenPointToRay({640, 360, 0}), {0, 1, 0}, 0), {4, 0, 6}, 1e-2f, "straight down");
  Screen::SetResolution(720, 1280);
  ExpectNear(HitPlane(top->ScreenPointToRay({360, 640, 0}), {0, 1, 0}, 0), {4, 0, 6}, 1e-2f, "portrait");
}

TEST_F(CameraTest, AViewportRectAndARenderTargetMapIntoTheirOwnPixels) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
  cam->rect = {0.5f, 0, 0.5f, 1};  // the right half of 1280 x 720
  Screen::SetResolution(1280, 720);
  EXPECT_EQ(cam->pixelWidth(), 640);
  EXPECT_EQ(cam->pixelHeight(), 720);
  // Screen points stay in pixels of the full screen, not of the rect: the half starts at 640 and
  // is 640 wide, so its centre is 640 + 320 = 960.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {960, 360, 10}, 1e-3f, "centre of the right half");
  // The aspect is now that of the rect, 640 / 720 = 0.889, so the edge at depth 10 is 5.77 * 0.889
  // = 5.13 from the centre.
  ExpectNear(HitPlane(cam->ScreenPointToRay({1280, 360, 0}), {0, 0, 1}, 10), {10 * kTan30 * (640.0f / 720), 0, 10},
             1e-3f, "right edge of the half");

  // Back to the full rect, so that the numbers below depend on the target's size alone: 256 / 512
  // gives the aspect 0.5 and the centre pixel (128, 256), while the screen is still 1280 x 720.
  cam->rect = {0, 0, 1, 1};
  cam->targetTexture = Texture::CreateRenderTarget(256, 512);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {128, 256, 10}, 1e-3f, "centre of the target");
  ExpectNear(cam->ScreenToWorldPoint({256, 512, 10}), {10 * kTan30 * 0.5f, 10 * kTan30, 10}, 1e-3f, "target corner");
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->orthographic = true;
  // Half the height of the view in world units. The top edge is 4 above the centre and the right
  // edge 4 * 1280 / 720 = 7.11 beside it, at whatever depth.
  cam->orthographicSize = 4;
  Screen::SetResolution(1280, 720);
  Ray a = cam->ScreenPointToRay({0, 0, 0}), b = cam->ScreenPointToRay({1280, 720, 0});
  ExpectNear(a.direction, {0, 0, 1}, 1e-5f, "left bottom");
  ExpectNear(b.direction, {0, 0, 1}, 1e-5f, "right top");
  ExpectNear(HitPlane(b, {0, 0, 1}, 0), {4 * 1280.0f / 720, 4, 0}, 1e-3f, "corner");
  Vector3 p{1.5f, -2, 7};
  ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 1e-4f, "round trip");
}

TEST_F(CameraTest, TheMainCameraIsTheTaggedOneAndThePlayerCameraIsFoundByTag) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), first) << "without a MainCamera tag the first camera is the main one";
  Camera* tagged = MakeCamera({1, 0, 0}, {0, 0, 0});
  // Tagged after a first camera exists, so the tag has to win over the order of creation.
  tagged->gameObject()->SetTag("MainCamera");
  Camera* player = MakeCamera({2, 0, 0}, {0, 0, 0});
  player->gameObject()->SetTag("Player Camera");
  EXPECT_EQ(Camera::main(), tagged);
  EXPECT_EQ(Camera::FindWithTag("Player Camera"), player);
  EXPECT_EQ(Camera::allCameras().size(), 3u);

  tagged->SetEnabled(false);
  h.Step();
  EXPECT_EQ(Camera::main(), first) << "a disabled camera is not the main one";
  // The two checks below follow without a step, so deactivating the object has to take its camera
  // out of the lookups at once. With the tagged camera disabled as well, only the first is left to
  // count.
  player->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::FindWithTag("Player Camera"), nullptr);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST_F(CameraTest, HeadlessRunsKeepTheVirtualScreenAndDrawNothing) {
  // Each test gets a new fixture and harness, so this is the starting size whatever resolution an
  // earlier test set.
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  Screen::SetOrientation(ScreenOrientation::Portrait);
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1280);
  // A camera exists and a frame runs, so the zero views below do not come from an empty scene. No
  // render device has been set in this test.
  MakeCamera({0, 0, -5}, {0, 0, 0});
  h.Step();
  EXPECT_FALSE(RenderSystem::Get().IsDrawing());
  EXPECT_EQ(RenderSystem::Get().lastFrameStats().views, 0);
}

}  // namespace
}  // namespace engine
