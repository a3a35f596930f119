// Particles and trails: what they do over their lives, how the pool bounds them, how
// emitters and trails outlive or follow their objects, and that a view gets one batch per
// effect material however many emitters feed it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Exercises the shared effect system at three levels. Some tests call it directly and advance time
// with Animate, which gives exact ages; others add emitter and trail components to objects and let
// the harness step, which brings in starting, stopping and destruction. The last two look at the
// vertex batches built from the live particles and trails. Counts and slot numbers are compared as
// absolute values, so each test relies on beginning with an empty pool and no trail in use.
EffectMaterialPtr MakeMaterial(const char* name, EffectBlend blend) {
  auto m = std::make_shared<EffectMaterial>();
  m->name = name;
  m->blend = blend;
  return m;
}

// GoogleTest builds a new fixture for each test, and so a new harness, while fx only refers to the
// one shared system. The harness is declared first, so it exists before fx is fetched and goes
// after the materials are released.
class EffectsTest : public ::testing::Test {
 protected:
  Harness harness;
  EffectSystem& fx = EffectSystem::Get();
  EffectMaterialPtr glow = MakeMaterial("Glow", EffectBlend::Additive);
  EffectMaterialPtr smoke = MakeMaterial("Smoke", EffectBlend::Alpha);
};

TEST_F(EffectsTest, AParticleMovesFallsGrowsFadesAndDiesAtTheEndOfItsLife) {
  // Equal minimum and maximum values and a spread of 0 take the randomness out, so one particle
  // can be checked against exact numbers.
  const ParticleEmitterDef def{.material = glow, .burst = 1, .lifetimeMin = 1, .lifetimeMax = 1, .speedMin = 4,
                               .speedMax = 4, .spreadDegrees = 0, .drift = {0, 0, 1}, .gravity = 10,
                               .sizeStart = 0.2f, .sizeEnd = 1.0f, .colorStart = {1, 0, 0, 1},
                               .colorEnd = {0, 0, 1, 0}};
  ASSERT_EQ(fx.Emit(def, {0, 5, 0}, {1, 0, 0}), 1);
  // Half of a one-second life, so size and colour sit midway: 0.2 + 0.8 * 0.5 = 0.6.
  fx.Animate(0.5f);
  ASSERT_EQ(fx.liveParticles(), 1);
  const Particle& p = fx.particles()[0];
  EXPECT_NEAR(p.velocity.x, 4, 1e-4);
  EXPECT_NEAR(p.velocity.y, -5, 1e-4) << "gravity over half a second";
  EXPECT_NEAR(p.position.x, 2, 1e-4);
  EXPECT_NEAR(p.position.z, 0.5f, 1e-4) << "drift";
  // Only the direction of the fall is checked, since the distance depends on how a step is
  // integrated: 1.25 by the exact formula, 2.5 if the final speed is used for the whole step.
  EXPECT_LT(p.position.y, 5);
  EXPECT_NEAR(p.Size(), 0.6f, 1e-4);
  Color c = p.CurrentColor();
  EXPECT_NEAR(c.r, 0.5f, 1e-4);
  EXPECT_NEAR(c.b, 0.5f, 1e-4);
  EXPECT_NEAR(c.a, 0.5f, 1e-4);
  // Brings the age to 0.99, just short of the lifetime; the next call takes it to 1.01.
  fx.Animate(0.49f);
  EXPECT_EQ(fx.liveParticles(), 1);
  fx.Animate(0.02f);
  EXPECT_EQ(fx.liveParticles(), 0);
}

TEST_F(EffectsTest, BirthDirectionsStayInsideTheConeAndSpeedsInsideTheirRange) {
  struct Case {
    float spread;
  };
  for (Case c : {Case{0}, Case{30}, Case{90}, Case{180}}) {
    SCOPED_TRACE(c.spread);
    // Far longer than the 10-second lifetimes, so no particle of the previous spread is left to be
    // measured against this one.
    fx.Animate(100);  // clears the pool
    const ParticleEmitterDef def{.material = glow, .burst = 200, .lifetimeMin = 10, .lifetimeMax = 10,
                                 .speedMin = 2, .speedMax = 3, .spreadDegrees = c.spread};
    // The axis has length 2 on purpose: speeds must still fall between 2 and 3, so its length may
    // not scale them.
    fx.Emit(def, {0, 0, 0}, {0, 0, 2});
    float widest = 0;
    for (const Particle& p : fx.particles()) {
      float speed = glm::length(p.velocity);
      EXPECT_GE(speed, 2 - 1e-4f);
      EXPECT_LE(speed, 3 + 1e-4f);
      // The angle from the z axis, which makes the spread a half angle: 30 allows 30 degrees to
      // either side. Rounding can push the ratio just past 1, where acos would give NaN, hence the
      // clamp.
      widest = std::max(widest, glm::degrees(std::acos(std::clamp(p.velocity.z / speed, -1.0f, 1.0f))));
    }
    EXPECT_LE(widest, c.spread + 0.5f);
    if (c.spread > 0) {
      EXPECT_GT(widest, c.spread * 0.6f) << "the cone is used, not just its axis";
    }
  }
}

TEST_F(EffectsTest, AFullPoolDropsNewParticlesWithoutGrowing) {
  const int capacity = fx.particleCapacity();
  const ParticleEmitterDef def{.material = glow, .lifetimeMin = 5, .lifetimeMax = 5};
  // The count passed here takes the place of the definition's burst and leaves exactly three
  // places free, so of the next ten particles three fit and seven are counted as dropped.
  EXPECT_EQ(fx.Emit(def, {0, 0, 0}, kUp, capacity - 3), capacity - 3);
  EXPECT_EQ(fx.Emit(def, {0, 0, 0}, kUp, 10), 3);
  EXPECT_EQ(fx.liveParticles(), capacity);
  EXPECT_EQ(fx.droppedParticles(), 7);
  EXPECT_EQ(fx.particleCapacity(), capacity);
  EXPECT_EQ(fx.Emit(ParticleEmitterDef{.burst = 5}, {0, 0, 0}), 0) << "no material, nothing emitted";
}

TEST_F(EffectsTest, AnEmitterBurstsAtPlayEmitsAtItsRateForItsDurationAndItsParticlesOutliveIt) {
  GameObject* o = GameObject::Create("Emitter");
  auto* e = o->AddComponent<ParticleEmitter>(ParticleEmitterDef{
      .material = smoke, .rate = 30, .burst = 4, .duration = 1, .lifetimeMin = 3, .lifetimeMax = 3});
  harness.Step();  // starts: the burst
  EXPECT_EQ(fx.liveParticles(), 4 + 0);
  // Past the one-second duration but short of the three-second lifetime, so all that was emitted
  // is still alive: 4 from the burst and about 30 from the rate.
  harness.RunSeconds(1.5);
  EXPECT_FALSE(e->isPlaying());
  EXPECT_NEAR(fx.liveParticles(), 4 + 30, 1) << "a second at 30 per second";
  Destroy(o);
  harness.Step();
  EXPECT_NEAR(fx.liveParticles(), 34, 1) << "the particles stay when their emitter goes";
  // The last particles were born about one second in and die near four; this runs to about 4.5.
  harness.RunSeconds(3);
  EXPECT_EQ(fx.liveParticles(), 0);

  GameObject* endless = GameObject::Create("Endless");
  // With no duration given it goes on emitting until Stop. Births and deaths then balance at 20 *
  // 0.5 = 10.
  auto* running = endless->AddComponent<ParticleEmitter>(
      ParticleEmitterDef{.material = smoke, .rate = 20, .lifetimeMin = 0.5f, .lifetimeMax = 0.5f});
  harness.RunSeconds(3);
  EXPECT_NEAR(fx.liveParticles(), 10, 2) << "steady state: rate x lifetime";
  running->Stop();
  harness.RunSeconds(0.6);
  EXPECT_EQ(fx.liveParticles(), 0);
}

TEST_F(EffectsTest, ATrailFollowsItsObjectAndFadesAfterTheObjectGoes) {
  GameObject* bullet = GameObject::Create("Bullet");
  bullet->AddComponent<TrailRenderer>(TrailDef{.material = glow, .time = 0.1f, .minVertexDistance = 0.01f});
  // The trail is taken as soon as the component is added, before any step.
  ASSERT_EQ(fx.liveTrails(), 1);
  for (int i = 1; i <= 20; ++i) {
    // One unit per frame, far above the minimum vertex distance, so each z is also the number of
    // the frame that laid the point.
    bullet->transform()->SetPosition({0, 0, float(i)});
    harness.Step();
  }
  const Trail* trail = nullptr;
  for (const Trail& t : fx.trails())
    if (t.used) trail = &t;
  ASSERT_NE(trail, nullptr);
  // Points run from oldest to newest, so the head is the last one in use and index 0 is the tail.
  EXPECT_EQ(trail->points[size_t(trail->count - 1)].position.z, 20) << "the head is at the object";
  // 0.1 s at 60 frames a second: about seven points, the oldest no older than the trail's time.
  EXPECT_GE(trail->count, 6);
  EXPECT_LE(trail->count, 8);
  EXPECT_GE(trail->points[0].position.z, 20 - 8);
  Destroy(bullet);
  harness.Step();
  EXPECT_EQ(fx.liveTrails(), 1) << "what was laid still shows";
  harness.RunSeconds(0.2);
  EXPECT_EQ(fx.liveTrails(), 0) << "faded and freed";
}

// Trails in several slots free in any order: a trail in a later slot keeps ageing and
// freeing while the slots before it are free, and a freed slot is taken again.
TEST_F(EffectsTest, TrailsInLaterSlotsAgeAndFreeWhateverFreedBeforeThem) {
  // Attaches trails without any object and returns the slot index. The cast is needed because
  // braces do not allow a double variable to narrow to float.
  auto laid = [&](double time) { return fx.AttachTrail(TrailDef{.material = glow, .time = float(time)}, {0, 0, 0}); };
  const int a = laid(0.05), b = laid(0.05), c = laid(0.5);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  ASSERT_EQ(c, 2);
  fx.DetachTrail(a);
  fx.DetachTrail(b);
  // Twice the life of the two detached trails.
  harness.RunSeconds(0.1);
  EXPECT_EQ(fx.liveTrails(), 1) << "the first two faded, the third is still attached";
  EXPECT_EQ(laid(0.05), 0) << "the first free slot is taken again";
  fx.DetachTrail(0);
  fx.DetachTrail(c);
  harness.RunSeconds(0.1);
  // The trail put into slot 0 lasted 0.05 s and is gone; the one in slot 2 has faded for only 0.1
  // of its 0.5 s.
  EXPECT_EQ(fx.liveTrails(), 1) << "the third fades over its own half second";
  harness.RunSeconds(0.6);
  EXPECT_EQ(fx.liveTrails(), 0);
  for (const Trail& t : fx.trails()) EXPECT_FALSE(t.used);
  EXPECT_EQ(laid(0.05), 0);
}

// Records what reaches the device.
class RecordingDevice final : public RenderDevice {
 public:
  std::vector<std::vector<std::pair<std::string, size_t>>> views;  // per view: (material, vertices)
  // Cleared every frame, so after a step the list holds the views of the latest frame alone.
  void BeginFrame(int, int) override { views.clear(); }
  void DrawView(const RenderView& view) override {
    auto& v = views.emplace_back();
    // Batches are kept as a list in the order given, so a material split over two batches would
    // show up twice.
    for (const EffectBatch& b : view.effects) v.emplace_back(b.material->name, b.vertices.size());
  }
  void Draw2D(const DrawList2D&, int, int) override {}
  bool RequestScreenSize(int, int) override { return false; }
  RenderCounters frameCounters() const override { return {}; }
};

TEST_F(EffectsTest, AViewGetsOneBatchPerMaterialHoweverManyEmittersFeedIt) {
  RecordingDevice device;
  RenderSystem::Get().SetDevice(&device);
  GameObject::Create("Camera")->AddComponent<Camera>();
  harness.Step();
  for (int i = 0; i < 5; ++i)
    GameObject::Create("Smoke")->AddComponent<ParticleEmitter>(
        ParticleEmitterDef{.material = smoke, .burst = 3, .lifetimeMin = 2, .lifetimeMax = 2});
  fx.Emit({.material = glow, .burst = 2, .lifetimeMin = 2, .lifetimeMax = 2}, {0, 0, 5});
  GameObject* tracer = GameObject::Create("Tracer");
  tracer->transform()->SetPosition({0, 0, 4});
  tracer->AddComponent<TrailRenderer>(TrailDef{.material = glow, .time = 1, .minVertexDistance = 0});
  // Starts the emitters, which burst, and gives the trail its first point; the move and second
  // step add another, making at least one segment to draw.
  harness.Step();
  tracer->transform()->SetPosition({1, 0, 8});
  harness.Step();
  ASSERT_EQ(device.views.size(), 1u);
  std::map<std::string, size_t> batches(device.views[0].begin(), device.views[0].end());
  // Counted on the list and not on the map, which would fold two batches of one material into a
  // single entry.
  ASSERT_EQ(device.views[0].size(), 2u);
  EXPECT_EQ(batches["Smoke"], 15u * 6) << "five emitters, one batch, two triangles per particle";
  EXPECT_GE(batches["Glow"], 2u * 6 + 6) << "the particles and at least one trail segment";
  EXPECT_EQ(RenderSystem::Get().lastFrameStats().effectBatches, 2);
  RenderSystem::Get().SetDevice(nullptr);
}

TEST_F(EffectsTest, BlendedParticlesAreDrawnFarToNearAndFaceTheCamera) {
  // Emitted at depths 2, 9 and 5, an order that is neither rising nor falling, so only sorting can
  // give 9, 5, 2. A speed of 0 keeps them in place.
  fx.Emit({.material = smoke, .burst = 1, .lifetimeMin = 9, .lifetimeMax = 9, .speedMin = 0, .speedMax = 0}, {0, 0, 2});
  fx.Emit({.material = smoke, .burst = 1, .lifetimeMin = 9, .lifetimeMax = 9, .speedMin = 0, .speedMax = 0}, {0, 0, 9});
  fx.Emit({.material = smoke, .burst = 1, .lifetimeMin = 9, .lifetimeMax = 9, .speedMin = 0, .speedMax = 0}, {0, 0, 5});
  // The eye is at the origin with x to the right and y up. Neither axis has a z part, so all six
  // vertices of a particle must keep its centre's depth.
  auto batches = fx.BuildBatches({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].vertices.size(), 18u);
  float last = 1e9f;
  for (size_t q = 0; q < 3; ++q) {
    float z = batches[0].vertices[q * 6].position.z;
    EXPECT_LT(z, last);
    last = z;
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(batches[0].vertices[q * 6 + k].position.z, z) << "in the camera's plane";
  }
}

}  // namespace
}  // namespace engine
