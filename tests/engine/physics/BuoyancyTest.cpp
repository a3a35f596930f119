#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/WaterVolume.h"

using namespace engine;

namespace {

WaterVolume* Sea(bool waves) {
  GameObject* water = GameObject::Create("Water");
  auto* sea = water->AddComponent<WaterVolume>();
  // Zero amplitude keeps the same wave set but leaves the surface flat.
  if (!waves)
    for (Wave& w : sea->waves.waves) w.amplitude = 0;
  return sea;
}

// A boat-sized box dropped from 1 m above the water.
Rigidbody* Boat(Vector3 at) {
  GameObject* o = GameObject::Create("Boat");
  o->transform()->SetPosition(at);
  o->AddComponent<BoxCollider>(Vector3(2, 0.6f, 4));
  auto* rb = o->AddComponent<Rigidbody>(RigidbodyDef{.mass = 300, .drag = 0.5f});
  o->AddComponent<Buoyancy>();
  return rb;
}

}  // namespace

TEST(Buoyancy, SettlesAtTheSurfaceOnCalmWaterAndSinksWhenDisabled) {
  Harness h(EngineDef{.realStepSeconds = 0.02});
  Sea(false);
  Rigidbody* rb = Boat({0, 1, 0});
  h.RunSeconds(8);
  // Bottom points lift fully 0.5 m deep at twice the weight: they settle 0.25 m deep,
  // which puts the centre of the 0.6 m box at y = 0.05.
  float lowest = 1e9f, highest = -1e9f;
  // 50 frames are one second, enough to reveal a slow bob that a single sample would miss.
  for (int i = 0; i < 50; ++i) {
    h.Step();
    lowest = std::min(lowest, rb->position().y);
    highest = std::max(highest, rb->position().y);
  }
  EXPECT_NEAR(rb->position().y, 0.05f, 0.03f);
  EXPECT_LT(highest - lowest, 0.01f) << "settled, not bouncing";
  // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
  // half the angle, so 0.9999 allows about 1.6 degrees.
  EXPECT_GT(std::abs(glm::dot(rb->rotation(), QuaternionIdentity())), 0.9999f) << "level on calm water";

  rb->GetComponent<Buoyancy>()->SetEnabled(false);
  h.RunSeconds(3);
  EXPECT_LT(rb->position().y, -5.0f) << "sinks without buoyancy";
}

TEST(Buoyancy, RidesTheWavesAndTiltsALittle) {
  Harness h(EngineDef{.realStepSeconds = 0.02});
  WaterVolume* sea = Sea(true);
  Rigidbody* rb = Boat({3, 1, -2});
  h.RunSeconds(5);
  float maxTilt = 0, maxOffset = 0;
  for (int i = 0; i < 300; ++i) {
    h.Step();
    Vector3 p = rb->position();
    // Takes off the 0.05 m at which the centre rests above calm water, leaving the error in
    // following the waves.
    maxOffset = std::max(maxOffset, std::abs(p.y - 0.05f - sea->SurfaceHeightAt(p.x, p.z)));
    float up = glm::dot(rb->transform()->up(), kUp);
    // Rounding can push the dot product just past 1, where acos gives NaN.
    maxTilt = std::max(maxTilt, glm::degrees(std::acos(std::clamp(up, -1.0f, 1.0f))));
  }
  EXPECT_LT(maxOffset, 0.3f) << "follows the surface";
  EXPECT_GT(maxTilt, 0.5f) << "the waves tilt it";
  EXPECT_LT(maxTilt, 15.0f) << "but only a little";
}

// Buoyancy reads the surface now and a step before from one sine and cosine of each wave:
// the same surface as asked for at the two times, near the origin and far out (where a
// phase of hundreds of turns is reduced), early and late in a run.
TEST(Buoyancy, SurfaceOfAStepBeforeIsTheSurfaceAtThatTime) {
  const WaveField field;
  const float dt = 0.02f;
  const float points[][2] = {{0, 0}, {3.5f, -7.25f}, {-180, 240}, {1500, -900}};
  for (double time : {0.02, 13.37, 3600.5}) {
    const WaveField::Span span = field.Over(time, dt);
    for (const auto& p : points) {
      float now = 0, before = 0;
      span.HeightsAt(p[0], p[1], now, before);
      EXPECT_NEAR(now, field.HeightAt(p[0], p[1], time), 2e-4f) << p[0] << "," << p[1] << " at " << time;
      EXPECT_NEAR(before, field.HeightAt(p[0], p[1], time - dt), 2e-4f) << p[0] << "," << p[1] << " at " << time;
    }
  }
}

// The span a volume keeps for its floating bodies is the field's own for the time and step
// asked about, also after the time, the step or the waves changed.
TEST(Buoyancy, TheSeasSpanFollowsTheTimeTheStepAndTheWaves) {
  Harness h;
  WaterVolume* sea = Sea(true);
  auto same = [](const WaveField::Span& a, const WaveField::Span& b) {
    float ha = 0, hb = 0, ba = 0, bb = 0;
    a.HeightsAt(3.5f, -7.25f, ha, ba);
    b.HeightsAt(3.5f, -7.25f, hb, bb);
    return ha == hb && ba == bb && a.cosStep == b.cosStep && a.sinStep == b.sinStep;
  };
  struct Ask {
    double time;
    float dt;
    float firstAmplitude;  // set on the volume's first wave before asking
  };
  const Ask asks[] = {{1.0, 0.02f, 0.22f}, {1.0, 0.02f, 0.22f}, {1.02, 0.02f, 0.22f}, {1.02, 0.01f, 0.22f},
                      {1.02, 0.01f, 0.5f}, {1.02, 0.01f, 0.5f},  {1.0, 0.02f, 0.22f}};
  for (const Ask& a : asks) {
    sea->waves.waves[0].amplitude = a.firstAmplitude;
    EXPECT_TRUE(same(sea->SpanOver(a.time, a.dt), sea->waves.Over(a.time, a.dt)))
        << a.time << " " << a.dt << " " << a.firstAmplitude;
  }
}
