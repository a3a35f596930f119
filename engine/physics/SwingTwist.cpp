// The angles come from the frames' axes in the world: the swing is the angle between the
// own body's twist axis xA and the connected body's xB, and the twist is the turn about xB
// of the own body's y axis once the swing is taken back (turned by the shortest arc from
// xA to xB), measured from the connected body's y axis. Rows, all on the relative spin
// w = wA - wB of the two bodies:
// - the anchor: three linear rows, as in Bullet's point-to-point joint;
// - a passed swing limit: the swing grows at w . n, n = (xB x xA) / |xB x xA|; the row on
//   -n takes back the excess and may only push it back;
// - a passed twist limit: the twist grows at w . (xA + xB) / (1 + xA . xB) (the twist
//   about the bisector of the two axes: a spin about either axis alone, with the swing
//   at 90 degrees, turns the twist as fast as the spin); the row on that axis, signed
//   against the twist, takes back the excess.
// A limit below kFixedBelow holds its angle at zero with rows that push either way.
#include "engine/physics/SwingTwist.h"

#include <cmath>

namespace engine::physics_detail {

namespace {
void Put(btScalar* row, const btVector3& v) {
  row[0] = v.x();
  row[1] = v.y();
  row[2] = v.z();
}
}  // namespace

SwingTwistConstraint::SwingTwistConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameInA,
                                           const btTransform& frameInB, btScalar swingLimit, btScalar twistLimit)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b),
      pivotInA_(frameInA.getOrigin()),
      pivotInB_(frameInB.getOrigin()),
      twistInA_(frameInA.getBasis().getColumn(0)),
      twistInB_(frameInB.getBasis().getColumn(0)),
      upInA_(frameInA.getBasis().getColumn(1)),
      upInB_(frameInB.getBasis().getColumn(1)),
      swingLimit_(btMax(swingLimit, btScalar(0))),
      twistLimit_(btMax(twistLimit, btScalar(0))),
      cosSwingLimit_(std::cos(swingLimit_)),
      cosTwistLimit_(std::cos(twistLimit_)) {}

void SwingTwistConstraint::Measure() {
  const btTransform& ta = m_rbA.getCenterOfMassTransform();
  const btTransform& tb = m_rbB.getCenterOfMassTransform();
  armA_ = ta.getBasis() * pivotInA_;
  armB_ = tb.getBasis() * pivotInB_;
  gap_ = (tb.getOrigin() + armB_) - (ta.getOrigin() + armA_);

  const btVector3 xA = ta.getBasis() * twistInA_;
  const btVector3 xB = tb.getBasis() * twistInB_;
  const btVector3 yA = ta.getBasis() * upInA_;
  const btVector3 yB = tb.getBasis() * upInB_;
  const btVector3 zB = xB.cross(yB);
  const btScalar c = xA.dot(xB);
  const btVector3 away = xB.cross(xA);  // |away| = sin(swing), along the swing's axis
  swingCos_ = c;
  swingAway_ = away;

  // The own y axis with the swing taken back: turned about xA x xB by the swing (Rodrigues'
  // rotation, written for unit axes). It lies across xB, so its parts along yB and zB are
  // the twist's cosine and sine. Past 180 degrees less a hair the arc has no direction and
  // the twist is taken as it stands.
  const btScalar onePlusC = 1 + c;
  btVector3 y = yA;
  if (onePlusC > btScalar(1e-4)) {
    const btVector3 n = -away;
    y = yA * c + n.cross(yA) + n * (n.dot(yA) / onePlusC);
  }
  twistCos_ = y.dot(yB);
  twistSin_ = y.dot(zB);

  // The angles themselves (an arc tangent each) only for a limit that is passed.
  limitRows_ = 0;
  auto add = [this](const btVector3& axis, btScalar error, btScalar lower, btScalar upper) {
    rows_[limitRows_++] = Row{axis, error, lower, upper};
  };
  if (swingLimit_ < kFixedBelow) {
    // The swing as a turn vector (axis times angle), held at zero about two axes across xB.
    const btScalar s = away.length();
    const btVector3 turn = s > SIMD_EPSILON ? away * (std::atan2(s, c) / s) : away;
    add(-yB, turn.dot(yB), -SIMD_INFINITY, SIMD_INFINITY);
    add(-zB, turn.dot(zB), -SIMD_INFINITY, SIMD_INFINITY);
  } else if (c < cosSwingLimit_) {
    // Past the limit s > 0 unless the swing is nearly half a turn; then any axis across
    // xB takes it back.
    const btScalar s = away.length();
    const btVector3 n = s > SIMD_EPSILON ? away / s : yB;
    add(-n, std::atan2(s, c) - swingLimit_, 0, SIMD_INFINITY);
  }
  if (onePlusC > btScalar(1e-4)) {
    const btVector3 grows = (xA + xB) / onePlusC;
    if (twistLimit_ < kFixedBelow) {
      add(-grows, twistAngle(), -SIMD_INFINITY, SIMD_INFINITY);
    } else if (twistCos_ < cosTwistLimit_) {
      const btScalar twist = twistAngle();
      add(twist > 0 ? -grows : grows, std::abs(twist) - twistLimit_, 0, SIMD_INFINITY);
    }
  }
}

btScalar SwingTwistConstraint::swingAngle() const { return std::atan2(swingAway_.length(), swingCos_); }

btScalar SwingTwistConstraint::twistAngle() const { return std::atan2(twistSin_, twistCos_); }

void SwingTwistConstraint::getInfo1(btConstraintInfo1* info) {
  Measure();
  info->m_numConstraintRows = 3 + limitRows_;
  info->nub = 3 - limitRows_;
}

void SwingTwistConstraint::getInfo2(btConstraintInfo2* info) {
  const int skip = info->rowskip;
  // The anchor: the own body's anchor moves at vA + wA x armA, the connected body's at
  // vB + wB x armB; row i drives axis i of the gap to zero.
  const btScalar k = info->fps * (anchorErp_ >= 0 ? anchorErp_ : info->erp);
  for (int i = 0; i < 3; ++i) {
    btVector3 e(0, 0, 0);
    e[i] = 1;
    Put(info->m_J1linearAxis + i * skip, e);
    Put(info->m_J2linearAxis + i * skip, -e);
    Put(info->m_J1angularAxis + i * skip, armA_.cross(e));
    Put(info->m_J2angularAxis + i * skip, e.cross(armB_));
    info->m_constraintError[i * skip] = k * gap_[i];
    if (anchorCfm_ >= 0) info->cfm[i * skip] = anchorCfm_;
  }
  const btScalar kLimit = info->fps * limitErp_;
  for (int r = 0; r < limitRows_; ++r) {
    const Row& row = rows_[r];
    const int at = (3 + r) * skip;
    Put(info->m_J1angularAxis + at, row.axis);
    Put(info->m_J2angularAxis + at, -row.axis);
    info->m_constraintError[at] = kLimit * row.error;
    info->m_lowerLimit[at] = row.lower;
    info->m_upperLimit[at] = row.upper;
    if (limitCfm_ >= 0) info->cfm[at] = limitCfm_;
  }
}

// Axis -1 or 0..2: the anchor's rows; 3..5: the limits' rows (as Bullet's own joints).
void SwingTwistConstraint::setParam(int num, btScalar value, int axis) {
  const bool anchor = axis < 3;
  const bool limits = axis < 0 || (axis >= 3 && axis < 6);
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) {
    if (anchor) anchorErp_ = value;
    if (limits) limitErp_ = value;
  } else if (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM) {
    if (anchor) anchorCfm_ = value;
    if (limits) limitCfm_ = value;
  }
}

btScalar SwingTwistConstraint::getParam(int num, int axis) const {
  const bool anchor = axis < 3;
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) return anchor ? anchorErp_ : limitErp_;
  if (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM) return anchor ? anchorCfm_ : limitCfm_;
  return 0;
}

}  // namespace engine::physics_detail
