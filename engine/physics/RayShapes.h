#pragma once
// Exact ray tests of the shapes the physics world builds (boxes, spheres, capsules), in
// the shape's own frame. Bullet's ray test runs its generic convex cast for each of them,
// an iteration that stops once it is within 1 cm of the surface; these solve the entry
// point directly.
//
// Each takes the ray's start `a` and its whole motion `d` in the shape's frame and the
// largest fraction of interest `maxT`; on a hit within [0, maxT] it gives the fraction `t`
// of d at the entry point and the outward unit normal there (shape frame). A ray that
// starts inside or on the surface meets nothing, as with Bullet's cast. Only
// engine/physics includes this header (it pulls in Bullet).
#include <LinearMath/btVector3.h>

namespace engine::physics_detail {

bool RayBox(const btVector3& a, const btVector3& d, const btVector3& half, btScalar maxT, btScalar& t,
            btVector3& normal);
bool RaySphere(const btVector3& a, const btVector3& d, btScalar radius, btScalar maxT, btScalar& t,
               btVector3& normal);
// A capsule along axis `up` (0, 1, 2): a cylinder of half length halfHeight with a
// hemisphere of `radius` at each end.
bool RayCapsule(const btVector3& a, const btVector3& d, btScalar radius, btScalar halfHeight, int up, btScalar maxT,
                btScalar& t, btVector3& normal);

}  // namespace engine::physics_detail
