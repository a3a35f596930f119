// What the renderer draws, checked without drawing: procedural meshes face outwards (the
// renderer culls back faces, so an inward face would vanish), renderers' world bounds, and
// the sea whose grid follows the wave field that physics floats bodies on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/WaterSurface.h"

namespace engine {
namespace {

struct MeshCase {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  bool convexAroundCentre;  // every face points away from the bounds' centre
  int subMeshes;
};

const MeshCase kMeshes[] = {
    {"box", [] { return Meshes::Box({2, 1, 3}); }, true, 1},
    {"sphere", [] { return Meshes::Sphere(1.5f, 10, 6); }, true, 1},
    {"cylinder", [] { return Meshes::Cylinder(0.5f, 3, 9); }, true, 1},
    {"cone", [] { return Meshes::Cone(1, 2, 7); }, true, 1},
    {"capsule", [] { return Meshes::Capsule(0.5f, 2.5f, 8); }, true, 1},
    {"plane", [] { return Meshes::Plane(6, 4, 3, 2); }, false, 1},
    {"boat hull", [] { return Meshes::BoatHull({}); }, false, 3},
    {"island", [] { return Meshes::Island({.radius = 10, .height = 4, .sides = 11, .seed = 3}); }, false, 3},
    {"palm", [] { return Meshes::Palm({}); }, false, 2},
};

TEST(Meshes, EveryTriangleWindsTheWayItsNormalPointsAndSolidsFaceOutwards) {
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Mesh> m = c.make();
    ASSERT_GT(m->vertexCount(), 0);
    ASSERT_EQ(m->vertexCount() % 3, 0);
    ASSERT_EQ(m->normals.size(), m->positions.size());
    EXPECT_EQ(m->subMeshCount(), c.subMeshes);
    int covered = 0;
    for (int i = 0; i < m->subMeshCount(); ++i) {
      SubMesh s = m->GetSubMesh(i);
      EXPECT_EQ(s.first, covered) << "sub-meshes follow each other";
      EXPECT_GT(s.count, 0) << "sub-mesh " << i << " is empty";
      EXPECT_EQ(s.count % 3, 0);
      covered += s.count;
    }
    EXPECT_EQ(covered, m->vertexCount());

    const Vector3 centre = m->bounds().center;
    int inward = 0, miswound = 0;
    for (int v = 0; v < m->vertexCount(); v += 3) {
      Vector3 a = m->positions[v], b = m->positions[v + 1], cc = m->positions[v + 2];
      Vector3 n = m->normals[v];
      EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
      // The renderer's front faces are those whose (b - a) x (c - a) is the outside.
      if (glm::dot(glm::cross(b - a, cc - a), n) <= 0) ++miswound;
      if (c.convexAroundCentre && glm::dot((a + b + cc) / 3.0f - centre, n) <= 0) ++inward;
      for (Vector3 p : {a, b, cc}) EXPECT_TRUE(m->bounds().Contains(p));
    }
    EXPECT_EQ(miswound, 0);
    EXPECT_EQ(inward, 0);
  }
}

TEST(Meshes, SizesAreInMetresAndBoatsHaveTheirBowAtPlusZ) {
  for (auto [mesh, size] : {std::pair{Meshes::Box({2, 1, 3}), Vector3{2, 1, 3}},
                            std::pair{Meshes::Cylinder(0.5f, 3, 12), Vector3{1, 3, 1}},
                            std::pair{Meshes::Capsule(0.5f, 2.5f, 12), Vector3{1, 2.5f, 1}}}) {
    Vector3 s = mesh->bounds().size();
    EXPECT_NEAR(s.x, size.x, 0.02f);
    EXPECT_NEAR(s.y, size.y, 0.02f);
    EXPECT_NEAR(s.z, size.z, 0.02f);
  }
  auto hull = Meshes::BoatHull({.length = 6, .beam = 2.4f, .depth = 1.1f, .sheer = 0.35f});
  EXPECT_NEAR(hull->bounds().size().z, 6, 0.05f);
  EXPECT_NEAR(hull->bounds().size().x, 2.4f, 0.05f);
  EXPECT_LT(hull->bounds().min().y, -0.9f) << "the keel lies below the deck";
  // The bow is the narrow end: near the stern the hull is wider than near the bow.
  float sternWidth = 0, bowWidth = 0;
  for (Vector3 p : hull->positions) {
    if (p.z < -2.4f) sternWidth = std::max(sternWidth, std::abs(p.x));
    if (p.z > 2.4f) bowWidth = std::max(bowWidth, std::abs(p.x));
  }
  EXPECT_GT(sternWidth, bowWidth);
}

TEST(MeshRenderer, BoundsFollowTheTransformAndMaterialsCanBeReplaced) {
  Harness h;
  GameObject* o = GameObject::Create("Crate");
  auto red = Material::Create({1, 0, 0, 1});
  auto* r = o->AddComponent<MeshRenderer>(Meshes::Box({2, 2, 2}), std::vector<std::shared_ptr<Material>>{red});
  o->transform()->SetPosition({10, 0, -4});
  o->transform()->SetEulerAngles({0, 45, 0});
  o->transform()->SetLocalScale({1, 3, 1});
  Bounds b = r->bounds();
  EXPECT_NEAR(b.center.x, 10, 1e-4f);
  EXPECT_NEAR(b.center.z, -4, 1e-4f);
  EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 1e-3f) << "a box turned 45 degrees is wider";
  EXPECT_NEAR(b.extents.y, 3, 1e-4f);

  auto blue = Material::Create({0, 0, 1, 1});
  r->SetMaterial(2, blue);
  ASSERT_EQ(r->materials().size(), 3u);
  EXPECT_EQ(r->material(), red);
  EXPECT_EQ(r->materials()[2], blue);
  r->SetMaterials({blue});
  EXPECT_EQ(r->material(), blue);
}

class WaterTest : public ::testing::Test {
 protected:
  Harness h;
  WaterSurface* water = nullptr;
  void SetUp() override {
    GameObject* sea = GameObject::Create("Sea");
    sea->AddComponent<WaterVolume>();
    water = sea->AddComponent<WaterSurface>();
    water->size = 40;
    water->cellSize = 2;
  }
};

TEST_F(WaterTest, TheGridSitsOnTheWaveFieldAndMovesWithGameTime) {
  h.Step(30);
  water->UpdateMesh();
  const Mesh& m = *water->mesh();
  ASSERT_EQ(m.vertexCount(), 20 * 20 * 6);
  const Vector3 origin = water->transform()->position();
  float maxError = 0;
  for (const Vector3& p : m.positions) {
    Vector3 w = origin + p;
    maxError = std::max(maxError, std::abs(w.y - water->HeightAt(w.x, w.z)));
  }
  EXPECT_LT(maxError, 1e-4f) << "what is drawn is what buoyancy reads";
  for (int v = 0; v < m.vertexCount(); v += 3) EXPECT_GT(m.normals[v].y, 0.5f) << "facets face up";

  // The waves travel: half a second later the same spot is elsewhere on its wave.
  float before = water->HeightAt(3, 7);
  std::vector<Vector3> snapshot = m.positions;
  h.RunSeconds(0.5);
  water->UpdateMesh();
  EXPECT_NE(water->HeightAt(3, 7), before);
  EXPECT_NE(water->mesh()->positions, snapshot);
  // Heights stay within the sum of the amplitudes around sea level.
  float amp = 0;
  for (const Wave& w : water->waves().waves) amp += w.amplitude;
  for (float x = -20; x <= 20; x += 1.7f) EXPECT_LE(std::abs(water->HeightAt(x, -x * 0.5f) - water->waves().seaLevel), amp);
  // Bounds cover the waves without rebuilding the mesh.
  EXPECT_GE(m.bounds().extents.y, amp);
  EXPECT_NEAR(m.bounds().extents.x, 20, 1e-4f);
}

TEST_F(WaterTest, ItDrawsTheWavesItsWaterVolumeHolds) {
  // Its own object's volume is the first one; a surface given another volume draws that one.
  WaterVolume* own = water->gameObject()->GetComponent<WaterVolume>();
  EXPECT_EQ(&water->waves(), &own->waves);
  auto* calm = GameObject::Create("Calm")->AddComponent<WaterVolume>();
  calm->waves.seaLevel = 1.5f;
  for (Wave& w : calm->waves.waves) w.amplitude = 0;
  water->water = calm;
  h.Step();
  water->UpdateMesh();
  EXPECT_FLOAT_EQ(water->HeightAt(3, -4), 1.5f);
  for (const Vector3& p : water->mesh()->positions) ASSERT_FLOAT_EQ(p.y, 1.5f - water->transform()->position().y);
  // A change to the volume's waves is what is drawn next, with no copy to refresh.
  calm->waves.seaLevel = -0.5f;
  EXPECT_FLOAT_EQ(water->HeightAt(3, -4), -0.5f);
}

TEST_F(WaterTest, ItFollowsItsTargetInWholeCells) {
  GameObject* boat = GameObject::Create("Boat");
  water->Follow(boat->transform());
  EXPECT_EQ(water->followed(), boat->transform());
  boat->transform()->SetPosition({7.3f, 1, -4.9f});
  h.Step();
  EXPECT_EQ(water->transform()->position(), Vector3(8, 0, -4)) << "rounded to the 2 m cells";
  // Moving the grid does not move the sea: the surface at a fixed world spot is unchanged.
  double t = Time::time;
  float here = water->waves().HeightAt(1, 1, t);
  EXPECT_FLOAT_EQ(water->HeightAt(1, 1), here);
  Destroy(boat);
  h.Step();
  EXPECT_EQ(water->followed(), nullptr);
  h.Step();
  EXPECT_EQ(water->transform()->position(), Vector3(8, 0, -4)) << "without a target it stays";
}

}  // namespace
}  // namespace engine
