// The exact ray tests of boxes, spheres and capsules, against hand-worked entries and
// against Bullet's own ray test of the same shape, placed turned and moved in a world.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>

#include "engine/physics/RayShapes.h"

using namespace engine::physics_detail;

namespace {

// Each row of a table holds a ray and its hand-worked answer, and every row is checked twice.
// Exact runs the ray through the engine's functions in the shape's own frame; Shape then builds
// the matching Bullet shape, and both it and the ray are carried by one rigid transform into
// Bullet's ray test. A rigid move keeps lengths and fractions, so the two answers compare
// directly. Both helpers choose by kind and read the same size constants, which keeps the two
// sides testing one shape.
enum class Kind { Box, Sphere, CapsuleX, CapsuleY, CapsuleZ };

struct RayCase {
  const char* what;
  Kind kind;
  btVector3 from, to;  // in the shape's frame
  bool hit;
  btScalar t;            // fraction of the way at the entry
  btVector3 normal;      // outward, shape's frame
  // False does not skip Bullet: the test then demands that Bullet reports a hit where the exact
  // test reports a miss.
  bool bulletAgrees;     // Bullet's cast gives the same answer (it reports rays within 1 cm as hits)
  bool headOn;           // not grazing: Bullet's fraction and normal compare too
};

constexpr btScalar kRadius = 0.4f, kHalfHeight = 0.6f;  // capsules
const btVector3 kHalf(1, 0.5f, 2);                     // box
constexpr btScalar kSphere = 0.7f;

// The direction is passed unnormalised, so t comes back as a fraction of the way from `from` to
// `to`, and a maxT of 1 is the end of the ray. t and n are read only after a true result.
bool Exact(const RayCase& c, btScalar maxT, btScalar& t, btVector3& n) {
  const btVector3 d = c.to - c.from;
  switch (c.kind) {
    case Kind::Box: return RayBox(c.from, d, kHalf, maxT, t, n);
    case Kind::Sphere: return RaySphere(c.from, d, kSphere, maxT, t, n);
    case Kind::CapsuleX: return RayCapsule(c.from, d, kRadius, kHalfHeight, 0, maxT, t, n);
    case Kind::CapsuleY: return RayCapsule(c.from, d, kRadius, kHalfHeight, 1, maxT, t, n);
    case Kind::CapsuleZ: return RayCapsule(c.from, d, kRadius, kHalfHeight, 2, maxT, t, n);
  }
  return false;
}

// Bullet's capsule height counts only the part between the two cap centres, hence twice the half
// height: 1.2 here, with 0.4 of cap beyond each end, 2.0 overall. The caller owns the result.
std::unique_ptr<btCollisionShape> Shape(Kind k) {
  switch (k) {
    case Kind::Box: {
      auto box = std::make_unique<btBoxShape>(kHalf);
      // Bullet takes a box's margin out of its stored half extents, so the outer size stays that
      // of kHalf.
      box->setMargin(0.04f);
      return box;
    }
    case Kind::Sphere: return std::make_unique<btSphereShape>(kSphere);
    case Kind::CapsuleX: return std::make_unique<btCapsuleShapeX>(kRadius, 2 * kHalfHeight);
    case Kind::CapsuleY: return std::make_unique<btCapsuleShape>(kRadius, 2 * kHalfHeight);
    case Kind::CapsuleZ: return std::make_unique<btCapsuleShapeZ>(kRadius, 2 * kHalfHeight);
  }
  return nullptr;
}

// Half the chord cut from the sphere by a ray 0.5 off its centre: sqrt(0.49 - 0.25) is about 0.49,
// so a ray starting at z = -2 enters after 1.51 of its 4 units, t about 0.378.
const btScalar kSideZ = std::sqrt(0.7f * 0.7f - 0.5f * 0.5f);
// For the ray at y = 0.9, which passes 0.3 above the cap centre at 0.6: it enters at x of about
// -0.265, t about 0.434.
const btScalar kCapX = std::sqrt(0.4f * 0.4f - 0.3f * 0.3f);
// For the ray going down 0.1 off the axis: it meets the cap about 0.387 above the cap centre, at y
// of about 0.987.
const btScalar kCapY = std::sqrt(0.4f * 0.4f - 0.1f * 0.1f);

// A ray that starts inside a shape counts as a miss. In the edge case the x and y faces are both
// reached at t = 0.5, at (-1, 0.5), and the x face is expected to give the normal.
const RayCase kCases[] = {
    {"box face", Kind::Box, {-3, 0, 0}, {3, 0, 0}, true, 2.0f / 6, {-1, 0, 0}, true, true},
    {"box oblique", Kind::Box, {-3, -1, 0.5f}, {1, 1, 0.5f}, true, 0.5f, {-1, 0, 0}, true, true},
    {"box from above", Kind::Box, {0.3f, 4, -1}, {0.3f, -4, -1}, true, 3.5f / 8, {0, 1, 0}, true, true},
    {"box along a face", Kind::Box, {-3, 0.5f, 0}, {3, 0.5f, 0}, true, 2.0f / 6, {-1, 0, 0}, true, false},
    {"box through an edge", Kind::Box, {-2, 1.5f, 0}, {0, -0.5f, 0}, true, 0.5f, {-1, 0, 0}, true, false},
    {"box missed by 1 mm", Kind::Box, {-3, 0.501f, 0}, {3, 0.501f, 0}, false, 0, {}, false, false},
    {"box missed by 2 cm", Kind::Box, {-3, 0.52f, 0}, {3, 0.52f, 0}, false, 0, {}, true, false},
    {"box from inside", Kind::Box, {0, 0, 0}, {3, 0, 0}, false, 0, {}, true, false},
    {"box short of it", Kind::Box, {-3, 0, 0}, {-1.5f, 0, 0}, false, 0, {}, true, false},
    {"box heading away", Kind::Box, {-3, 0, 0}, {-6, 0, 0}, false, 0, {}, true, false},
    {"sphere centre", Kind::Sphere, {0, 0, -2}, {0, 0, 2}, true, 1.3f / 4, {0, 0, -1}, true, true},
    {"sphere off centre", Kind::Sphere, {0.5f, 0, -2}, {0.5f, 0, 2}, true, (2 - kSideZ) / 4,
     btVector3(0.5f, 0, -kSideZ) / 0.7f, true, true},
    {"sphere tangent", Kind::Sphere, {0.7f, 0, -2}, {0.7f, 0, 2}, true, 0.5f, {1, 0, 0}, true, false},
    {"sphere missed by 1 mm", Kind::Sphere, {0.701f, 0, -2}, {0.701f, 0, 2}, false, 0, {}, false, false},
    {"sphere missed by 2 cm", Kind::Sphere, {0.72f, 0, -2}, {0.72f, 0, 2}, false, 0, {}, true, false},
    {"sphere from inside", Kind::Sphere, {0, 0, 0.1f}, {0, 0, 2}, false, 0, {}, true, false},
    {"sphere, a long sight line", Kind::Sphere, {0.2f, 0, -400}, {0.2f, 0, 400}, true,
     (400 - std::sqrt(0.7f * 0.7f - 0.04f)) / 800, btVector3(0.2f, 0, -std::sqrt(0.45f)) / 0.7f, true, true},
    {"capsule side", Kind::CapsuleY, {-2, 0.3f, 0}, {2, 0.3f, 0}, true, 0.4f, {-1, 0, 0}, true, true},
    {"capsule end on its axis", Kind::CapsuleY, {0, 3, 0}, {0, -3, 0}, true, 2.0f / 6, {0, 1, 0}, true, true},
    {"capsule end from the side", Kind::CapsuleY, {-2, 0.9f, 0}, {2, 0.9f, 0}, true, (2 - kCapX) / 4,
     btVector3(-kCapX, 0.3f, 0) / 0.4f, true, true},
    {"capsule end from within its column", Kind::CapsuleY, {0.1f, 2, 0}, {0.1f, -2, 0}, true,
     (2 - 0.6f - kCapY) / 4, btVector3(0.1f, kCapY, 0) / 0.4f, true, true},
    {"capsule from inside an end", Kind::CapsuleY, {0, 0.8f, 0}, {0, 3, 0}, false, 0, {}, true, false},
    {"capsule missed by 1 mm", Kind::CapsuleY, {-2, 0, 0.401f}, {2, 0, 0.401f}, false, 0, {}, false, false},
    {"capsule missed by 2 cm", Kind::CapsuleY, {-2, 0, 0.42f}, {2, 0, 0.42f}, false, 0, {}, true, false},
    {"capsule along x, side", Kind::CapsuleX, {0, -2, 0}, {0, 2, 0}, true, 0.4f, {0, -1, 0}, true, true},
    {"capsule along z, end", Kind::CapsuleZ, {0, 0, 3}, {0, 0, -3}, true, 2.0f / 6, {0, 0, 1}, true, true},
};

class RayShapes : public ::testing::TestWithParam<RayCase> {};

}  // namespace

TEST_P(RayShapes, MeetTheShapeWhereItIs) {
  const RayCase& c = GetParam();
  btScalar t = -1;
  btVector3 n(0, 0, 0);
  const bool hit = Exact(c, 1, t, n);
  ASSERT_EQ(hit, c.hit);
  const btScalar length = (c.to - c.from).length();
  if (hit) {
    // Compared as distances, with a tolerance that grows with the ray for float rounding: about
    // 0.0005 on a ray 4 long, 0.08 on the one 800 long.
    EXPECT_NEAR(t * length, c.t * length, 1e-4f * (1 + length));
    EXPECT_NEAR(n.dot(c.normal.normalized()), 1.0f, 1e-5f) << n.x() << " " << n.y() << " " << n.z();
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    // A closer hit found before leaves this one out.
    btScalar t2;
    btVector3 n2;
    // The limit is put just before the entry, such as 0.33 for a box face met at 0.333, so the
    // same ray must now miss.
    EXPECT_FALSE(Exact(c, t * 0.99f, t2, n2));
  }

  // Bullet's ray test of the same shape, turned and moved.
  auto shape = Shape(c.kind);
  btCollisionObject object;
  // Only a raw pointer is kept, so the shape has to outlive the object; it is declared first and
  // therefore destroyed last.
  object.setCollisionShape(shape.get());
  const btTransform place(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f), btVector3(4, -2, 7));
  object.setWorldTransform(place);
  // Only the two origins describe the ray; the rotations stay identity because what is cast is a
  // point.
  btTransform from(btQuaternion::getIdentity(), place * c.from), to(btQuaternion::getIdentity(), place * c.to);
  btCollisionWorld::ClosestRayResultCallback bullet(from.getOrigin(), to.getOrigin());
  btCollisionWorld::rayTestSingle(from, to, &object, shape.get(), place, bullet);
  if (!c.bulletAgrees) {
    EXPECT_TRUE(bullet.hasHit()) << "Bullet's cast no longer counts rays within 1 cm as hits";
    return;
  }
  ASSERT_EQ(bullet.hasHit(), c.hit);
  if (!hit) return;
  // Bullet's cast stops within 1 cm of the surface: along a ray that meets it head-on,
  // within about 1 cm of the entry (a grazing ray runs that close for longer).
  if (!c.headOn) return;
  EXPECT_NEAR(bullet.m_closestHitFraction * length, t * length, 0.011f);
  // A normal is a direction, so it is turned by the basis and not moved. A dot above 0.99 allows
  // about 8 degrees between the two.
  EXPECT_GT(bullet.m_hitNormalWorld.dot(place.getBasis() * n), 0.99f);
}

INSTANTIATE_TEST_SUITE_P(Physics, RayShapes, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in these names, and they must be
  // unique: "box face" becomes box_face, so two labels may not differ in punctuation alone. The
  // cast is needed because isalnum is undefined for negative char values.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});
