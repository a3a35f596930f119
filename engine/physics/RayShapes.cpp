#include "engine/physics/RayShapes.h"

#include <cmath>
#include <utility>

namespace engine::physics_detail {

// Slabs: the ray enters the box at the latest of its entries into the three slabs, and
// only if that comes before the earliest exit.
bool RayBox(const btVector3& a, const btVector3& d, const btVector3& half, btScalar maxT, btScalar& t,
            btVector3& normal) {
  btScalar enter = 0, leave = maxT;
  int axis = -1;  // the slab entered last; none: the ray starts inside
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (std::abs(a[i]) > half[i]) return false;  // parallel to the slab and outside it
      continue;
    }
    const btScalar inv = 1 / d[i];
    btScalar t0 = (-half[i] - a[i]) * inv, t1 = (half[i] - a[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
    }
    if (t1 < leave) leave = t1;
    if (enter > leave) return false;
  }
  if (axis < 0) return false;
  t = enter;
  normal.setValue(0, 0, 0);
  normal[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

// From the ray's closest approach to the centre, back by the half chord: no difference of
// two large squares, so a long ray (a sight line of hundreds of metres) keeps its precision.
bool RaySphere(const btVector3& a, const btVector3& d, btScalar radius, btScalar maxT, btScalar& t,
               btVector3& normal) {
  const btScalar r2 = radius * radius;
  if (a.length2() <= r2) return false;
  const btScalar len2 = d.length2();
  if (!(len2 > 0)) return false;
  const btScalar along = -a.dot(d) / len2;  // the fraction of the closest approach
  if (along <= 0) return false;             // heading away
  const btScalar off2 = (a + d * along).length2();
  if (off2 > r2) return false;
  const btScalar hit = along - std::sqrt((r2 - off2) / len2);
  if (hit < 0 || hit > maxT) return false;
  t = hit;
  normal = (a + d * hit).normalized();
  return true;
}

// The first entry into the union of the cylinder's side (where it lies between the ends)
// and the two end spheres: the flat ends of the cylinder lie inside the spheres.
bool RayCapsule(const btVector3& a, const btVector3& d, btScalar radius, btScalar halfHeight, int up, btScalar maxT,
                btScalar& t, btVector3& normal) {
  const btScalar r2 = radius * radius;
  btVector3 onAxis(0, 0, 0);
  onAxis[up] = std::min(std::max(a[up], -halfHeight), halfHeight);
  if ((a - onAxis).length2() <= r2) return false;

  bool hit = false;
  btScalar best = maxT;
  btVector3 across = a, acrossMotion = d;  // the ray seen along the axis
  across[up] = 0;
  acrossMotion[up] = 0;
  const btScalar len2 = acrossMotion.length2();
  if (len2 > 0) {
    const btScalar along = -across.dot(acrossMotion) / len2;
    const btScalar off2 = (across + acrossMotion * along).length2();
    if (off2 <= r2) {
      const btScalar enter = along - std::sqrt((r2 - off2) / len2);
      if (enter >= 0 && enter <= best && std::abs(a[up] + d[up] * enter) <= halfHeight) {
        best = enter;
        normal = (across + acrossMotion * enter).normalized();
        hit = true;
      }
    }
  }
  for (btScalar end : {-halfHeight, halfHeight}) {
    btVector3 centre(0, 0, 0);
    centre[up] = end;
    btScalar te;
    btVector3 ne;
    if (RaySphere(a - centre, d, radius, best, te, ne) && (!hit || te < best)) {
      best = te;
      normal = ne;
      hit = true;
    }
  }
  if (hit) t = best;
  return hit;
}

}  // namespace engine::physics_detail
