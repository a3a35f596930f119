// The swing-twist joint in a Bullet world of its own, set up as the engine's (an error
// reduction of 0.6, 12 iterations, 8 for the joint): its angles against a quaternion
// split of the relative turn, and a limb held by it under a table of loads, with
// Bullet's cone-twist joint under the same loads for comparison.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/SwingTwist.h"

namespace {

using engine::physics_detail::SwingTwistConstraint;

constexpr btScalar kPi = SIMD_PI;
constexpr btScalar kStep = 1.0f / 60;
btScalar Rad(btScalar degrees) { return degrees * kPi / 180; }
btScalar Deg(btScalar radians) { return radians * 180 / kPi; }

// A frame whose x axis is `twist` and y axis `up` (made square to it).
btTransform Frame(const btVector3& origin, btVector3 twist, btVector3 up) {
  twist.normalize();
  up = (up - twist * twist.dot(up)).normalized();
  const btVector3 z = twist.cross(up);
  btMatrix3x3 m(twist.x(), up.x(), z.x(), twist.y(), up.y(), z.y(), twist.z(), up.z(), z.z());
  return btTransform(m, origin);
}

// The swing and twist of frame a against frame b, by quaternions: the relative turn split
// into the shortest arc taking b's x axis to a's and a turn about x.
struct Angles {
  btScalar swing, twist;
};
Angles Split(const btTransform& a, const btTransform& b) {
  const btQuaternion rel = b.getRotation().inverse() * a.getRotation();
  const btVector3 x(1, 0, 0);
  const btVector3 coneAxis = quatRotate(rel, x).normalized();
  const btQuaternion cone = shortestArcQuat(x, coneAxis);
  const btQuaternion twist = cone.inverse() * rel;
  btScalar angle = 2 * std::atan2(twist.x(), twist.w());
  if (angle > kPi) angle -= 2 * kPi;
  if (angle <= -kPi) angle += 2 * kPi;
  return {std::acos(btClamped(coneAxis.x(), btScalar(-1), btScalar(1))), angle};
}

TEST(SwingTwist, AnglesMatchTheQuaternionSplit) {
  btSphereShape shape(0.1f);
  btRigidBody a(1, nullptr, &shape, btVector3(1, 1, 1));
  btRigidBody b(1, nullptr, &shape, btVector3(1, 1, 1));
  const btTransform frameA = Frame({0, 0.3f, 0}, {0, -1, 0}, {0, 0, 1});
  const btTransform frameB = Frame({0.1f, -0.2f, 0}, {1, -1, 0}, {0, 0, 1});
  SwingTwistConstraint joint(a, b, frameA, frameB, Rad(30), Rad(20));
  struct Case {
    btVector3 axisA;
    btScalar angleA;
    btVector3 axisB;
    btScalar angleB;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, {0, 0, 1}, 0},          {{0, 1, 0}, 0.5f, {0, 0, 1}, 0},
      {{0, 1, 0}, -2.5f, {1, 0, 0}, 0.3f},    {{1, 0, 0}, 1.2f, {0, 0, 1}, -0.4f},
      {{1, 2, 3}, 2.0f, {-1, 0, 2}, 1.0f},    {{0.3f, -1, 0.2f}, 3.0f, {0, 1, 0}, -3.0f},
      {{1, 1, 0}, 2.9f, {0, 0, 1}, 0.1f},     {{-2, 0.5f, 1}, -1.7f, {1, 1, 1}, 2.2f},
  };
  for (const Case& c : cases) {
    a.setCenterOfMassTransform(btTransform(btQuaternion(c.axisA.normalized(), c.angleA), {1, 2, 3}));
    b.setCenterOfMassTransform(btTransform(btQuaternion(c.axisB.normalized(), c.angleB), {-1, 0, 0.5f}));
    joint.Measure();
    const Angles want = Split(a.getCenterOfMassTransform() * frameA, b.getCenterOfMassTransform() * frameB);
    EXPECT_NEAR(joint.swingAngle(), want.swing, 1e-4f) << c.angleA << " " << c.angleB;
    // Half a turn either way is the same twist.
    EXPECT_NEAR(std::remainder(joint.twistAngle() - want.twist, 2 * kPi), 0, 1e-3f) << c.angleA << " " << c.angleB;
  }
}

// A limb (1.5 kg, 0.6 m) hanging from a fixed socket by its top end, twist axis down
// along it.
class Limb {
 public:
  Limb(bool swingTwist, btScalar swing, btScalar twist)
      : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_), shape_({0.05f, 0.3f, 0.05f}) {
    world_.getSolverInfo().m_numIterations = 12;
    world_.getSolverInfo().m_erp = 0.6f;
    btVector3 inertia;
    shape_.calculateLocalInertia(1.5f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.5f, nullptr, &shape_, inertia);
    info.m_startWorldTransform.setOrigin({0, -0.3f, 0});
    limb_ = std::make_unique<btRigidBody>(info);
    limb_->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(limb_.get(), 1, 0);
    frameA_ = Frame({0, 0.3f, 0}, {0, -1, 0}, {0, 0, 1});
    frameB_ = Frame({0, 0, 0}, {0, -1, 0}, {0, 0, 1});
    btRigidBody& socket = btTypedConstraint::getFixedBody();
    if (swingTwist) {
      joint_ = std::make_unique<SwingTwistConstraint>(*limb_, socket, frameA_, frameB_, swing, twist);
    } else {
      auto c = std::make_unique<btConeTwistConstraint>(*limb_, socket, frameA_, frameB_);
      c->setLimit(swing, swing, twist);
      joint_ = std::move(c);
    }
    joint_->setOverrideNumSolverIterations(8);
    world_.addConstraint(joint_.get(), true);
  }
  ~Limb() {
    world_.removeConstraint(joint_.get());
    world_.removeRigidBody(limb_.get());
  }

  btRigidBody& body() { return *limb_; }
  void Step() { world_.stepSimulation(kStep, 0); }
  Angles Measure() const { return Split(limb_->getCenterOfMassTransform() * frameA_, frameB_); }
  btScalar Gap() const { return (limb_->getCenterOfMassTransform() * frameA_.getOrigin()).length(); }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  btBoxShape shape_;
  std::unique_ptr<btRigidBody> limb_;
  std::unique_ptr<btTypedConstraint> joint_;
  btTransform frameA_, frameB_;
};

struct LoadCase {
  const char* what;
  btScalar swingDegrees, twistDegrees;
  btVector3 spin;    // rad/s at the start
  btVector3 torque;  // N m every step
};
const LoadCase kLoads[] = {
    {"swung forward past the cone", 45, 20, {16, 0, 0}, {0, 0, 0}},
    {"spun about its length", 60, 20, {0, -14, 0}, {0, 0, 0}},
    {"flung every way, an arm's limits", 80, 45, {14, 12, 9}, {0, 0, 0}},
    {"an arm held out wide and twisted", 80, 45, {0, 0, 0}, {0, 0.3f, 8}},
    {"a neck's limits under a steady turn", 35, 30, {0, 0, 0}, {5, -0.3f, 0}},
    {"twisted and swung steadily", 30, 20, {0, 0, 0}, {0, 0.3f, 5}},
    {"fixed: no swing, no twist", 0, 0, {4, 5, -3}, {2, 0.3f, 2}},
};

struct Outcome {
  btScalar worstSwing = 0, worstTwist = 0, worstGap = 0;
  Angles settled{};
  bool finite = true;
};

Outcome Play(bool swingTwist, const LoadCase& c) {
  Limb limb(swingTwist, Rad(c.swingDegrees), Rad(c.twistDegrees));
  limb.body().setAngularVelocity(c.spin);
  Outcome run;
  for (int i = 0; i < 240; ++i) {
    limb.body().applyTorque(c.torque);
    limb.Step();
    const Angles a = limb.Measure();
    run.worstSwing = std::max(run.worstSwing, a.swing);
    run.worstTwist = std::max(run.worstTwist, std::abs(a.twist));
    run.worstGap = std::max(run.worstGap, limb.Gap());
    run.finite = run.finite && std::isfinite(a.swing) && std::isfinite(a.twist) && std::isfinite(limb.Gap());
    run.settled = a;
  }
  return run;
}

TEST(SwingTwist, KeepsItsLimitsAndAnchorUnderLoads) {
  for (const LoadCase& c : kLoads) {
    SCOPED_TRACE(c.what);
    const Outcome own = Play(true, c);
    const Outcome bullet = Play(false, c);
    ASSERT_TRUE(own.finite);
    // A limit's row acts once the limit is passed, so a fast limb runs up to a step's
    // travel past it before it is taken back; never further than with Bullet's joint.
    EXPECT_LT(own.worstSwing, bullet.worstSwing + Rad(0.5f));
    EXPECT_LT(own.worstTwist, bullet.worstTwist + Rad(0.5f));
    EXPECT_LT(Deg(own.worstSwing), c.swingDegrees + 12);
    EXPECT_LT(Deg(own.worstTwist), c.twistDegrees + 12);
    EXPECT_LT(own.worstGap, 0.01f);
    if (c.torque.length2() > 0) {
      // A steady load leaves it at rest against the limits it pushes.
      EXPECT_NEAR(Deg(own.settled.swing), c.swingDegrees, 0.5f) << "held at the cone's edge";
      EXPECT_NEAR(Deg(std::abs(own.settled.twist)), c.twistDegrees, 0.5f) << "held at the twist limit";
    }
  }
}

}  // namespace
