#pragma once
// A ball-and-socket joint whose own body swings inside a cone about the twist axis and
// twists about it within a limit: the rag-dolls' hips, neck, shoulders and thighs.
// Bullet's cone-twist joint works its angles out twice a step (once to count its rows and
// again to fill them, both times turning four matrices into quaternions); this one works
// them out once from the frames' axes and adds a limit's row only while the limit is
// passed. Only engine_physics' sources (and its tests) include this header: it pulls in
// Bullet.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// Its kind is none of Bullet's own, which Bullet's debug drawing casts by.
class SwingTwistConstraint final : public btTypedConstraint {
 public:
  // The frames place the joint in each body (x is the twist axis); the limits are in
  // radians: the cone's half-angle and the twist either way. Limits below kFixedBelow
  // hold that angle at zero.
  SwingTwistConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB,
                       btScalar swingLimit, btScalar twistLimit);

  // The solver asks for the rows (getInfo1) and then fills them (getInfo2) for the same
  // state of the bodies, so the angles and anchors are worked out in getInfo1 and kept.
  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;

  // The error reduction (BT_CONSTRAINT_ERP or _STOP_ERP) and softness (_CFM, _STOP_CFM) of
  // the anchor's rows (axis 0..2), the limits' (3..5) or both (-1). Unset, the anchor
  // takes the world's and the limits kLimitBias.
  void setParam(int num, btScalar value, int axis = -1) override;
  btScalar getParam(int num, int axis = -1) const override;

  // The angles as of the last getInfo1 (or Measure): the swing of the own body's twist
  // axis away from the connected body's, in [0, pi], and the twist about it, in (-pi, pi].
  btScalar swingAngle() const;
  btScalar twistAngle() const;
  // Works the angles and rows out for the bodies' current placement.
  void Measure();

  static constexpr btScalar kFixedBelow = 0.05f;
  // The share of a limit's excess taken back per step, as Bullet's cone-twist joint does.
  static constexpr btScalar kLimitBias = 0.3f;

 private:
  struct Row {
    btVector3 axis;  // angular, on the own body (the connected body takes its negative)
    btScalar error;  // radians to take back
    btScalar lower, upper;
  };

  btVector3 pivotInA_, pivotInB_;
  btVector3 twistInA_, twistInB_;  // the frames' x axes
  btVector3 upInA_, upInB_;        // their y axes
  btScalar swingLimit_, twistLimit_;
  btScalar cosSwingLimit_, cosTwistLimit_;  // a limit is passed where the angle's cosine is below
  // Negative: not set (the world's error reduction, the solver's softness).
  btScalar anchorErp_ = -1, anchorCfm_ = -1, limitErp_ = kLimitBias, limitCfm_ = -1;

  // Kept from getInfo1 for getInfo2.
  btVector3 armA_, armB_;  // pivots from the centres of mass, world axes
  btVector3 gap_;          // the connected body's anchor minus the own body's
  Row rows_[3];
  int limitRows_ = 0;
  btScalar swingCos_ = 1, twistCos_ = 1, twistSin_ = 0;
  btVector3 swingAway_{0, 0, 0};  // xB x xA
};

}  // namespace engine::physics_detail
