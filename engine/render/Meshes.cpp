/*
 * Builds each shape by feeding triangles to a Builder, which gives them flat normals, sorts them
 * by sub-mesh and joins the parts into one Mesh with its bounds set. Round primitives describe a
 * profile of radii and heights that Lathe sweeps around y; the boat, island and palm place their
 * own points. Winding is mostly settled by a direction handed to the Builder rather than by corner
 * order. Random variation comes from seeded noise, so the same definition gives the same mesh.
 */
#include "engine/render/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// [SECTION] Builder: flat-shaded triangles sorted into sub-meshes

class Builder {
 public:
  // One part per sub-mesh; the `sub` passed later must be below this count, as it is not checked.
  explicit Builder(int subMeshes) : parts_(subMeshes) {}

  // A triangle whose normal (b - a) x (c - a) is its outside; degenerate ones are dropped.
  void Tri(int sub, Vector3 a, Vector3 b, Vector3 c, Color32 col = {}, Vector2 ua = {}, Vector2 ub = {},
           Vector2 uc = {}) {
    Vector3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Callers rely on this: a quad with two equal corners becomes one triangle, with no division
    // by a zero length.
    if (len < 1e-9f) return;
    n /= len;
    Part& p = parts_[sub];
    p.pos.insert(p.pos.end(), {a, b, c});
    p.nrm.insert(p.nrm.end(), {n, n, n});
    p.col.insert(p.col.end(), {col, col, col});
    p.uv.insert(p.uv.end(), {ua, ub, uc});
  }
  // The same, turned so that its normal points along `outward`.
  void TriFacing(int sub, Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color32 col = {}) {
    // Swapping two corners reverses the normal. Only the sign of the dot product counts, so
    // `outward` need not be unit length.
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, c);
    Tri(sub, a, b, c, col);
  }
  void QuadFacing(int sub, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color32 col = {}) {
    // Split along a-c, so the corners must follow the outline, in either direction; each half is
    // turned separately.
    TriFacing(sub, a, b, c, outward, col);
    TriFacing(sub, a, c, d, outward, col);
  }
  // Both sides (thin leaves): two triangles back to back.
  void TriTwoSided(int sub, Vector3 a, Vector3 b, Vector3 c, Color32 col = {}) {
    Tri(sub, a, b, c, col);
    Tri(sub, a, c, b, col);
  }
  // Faces of a convex solid around `centre` point away from it.
  void TriOut(int sub, Vector3 a, Vector3 b, Vector3 c, Vector3 centre, Color32 col = {}) {
    // The direction from the centre to the triangle's centroid serves as outward, so the centre
    // must lie inside the solid, not in a face's plane.
    TriFacing(sub, a, b, c, (a + b + c) / 3.0f - centre, col);
  }
  void QuadOut(int sub, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 centre, Color32 col = {}) {
    TriOut(sub, a, b, c, centre, col);
    TriOut(sub, a, c, d, centre, col);
  }

  // Joins the parts in index order, so material i meets part i. An empty part still gets a range
  // of zero vertices, keeping later indices in place; a single part leaves the list empty, which
  // Mesh reads as one sub-mesh.
  std::shared_ptr<Mesh> Finish(bool keepUvs = false) {
    auto m = std::make_shared<Mesh>();
    for (Part& p : parts_) {
      int first = m->vertexCount();
      m->positions.insert(m->positions.end(), p.pos.begin(), p.pos.end());
      m->normals.insert(m->normals.end(), p.nrm.begin(), p.nrm.end());
      m->colors.insert(m->colors.end(), p.col.begin(), p.col.end());
      if (keepUvs) m->uvs.insert(m->uvs.end(), p.uv.begin(), p.uv.end());
      if (parts_.size() > 1) m->subMeshes.push_back({first, int(p.pos.size())});
    }
    m->RecalculateBounds();
    return m;
  }

 private:
  struct Part {
    std::vector<Vector3> pos, nrm;
    std::vector<Color32> col;
    std::vector<Vector2> uv;
  };
  std::vector<Part> parts_;
};

// Repeatable noise in [0, 1) from a seed and an index (splitmix64).
float Noise(std::uint32_t seed, std::uint32_t i) {
  // Seed and index fill separate halves of the 64 bits, so different pairs start from different
  // states.
  std::uint64_t z = (std::uint64_t(seed) << 32 | i) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return float(z >> 40) / float(1ull << 24);
}

// A slightly varied shade of white, so neighbouring low-poly faces read apart.
Color32 Shade(std::uint32_t seed, std::uint32_t i, float spread) {
  // A spread of 0.12 gives greys from 224 to 255; the spread must stay within 0..1 for the value
  // to fit a byte.
  auto v = std::uint8_t(std::lround(255.0f * (1.0f - spread * Noise(seed, i))));
  return {v, v, v, 255};
}

Vector3 OnCircle(float radius, float angle, float y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

// Rings of points around the y axis, joined side to side; ring i has centre y[i].
void Lathe(Builder& b, int sub, const std::vector<float>& radius, const std::vector<float>& y, int segments,
           Vector3 centre) {
  // `radius` and `y` must be equally long. Writing r + 1 on the left avoids unsigned wrap-around
  // for an empty profile.
  for (size_t r = 0; r + 1 < radius.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
      Vector3 p00 = OnCircle(radius[r], a0, y[r]), p01 = OnCircle(radius[r], a1, y[r]);
      Vector3 p10 = OnCircle(radius[r + 1], a0, y[r + 1]), p11 = OnCircle(radius[r + 1], a1, y[r + 1]);
      // A zero radius merges two corners into one point on the axis, so the quad shrinks to a
      // single triangle there.
      b.QuadOut(sub, p00, p01, p11, p10, centre);
    }
}

}  // namespace

// [SECTION] Primitives

std::shared_ptr<Mesh> Meshes::Box(Vector3 size) {
  Builder b(1);
  Vector3 h = size * 0.5f;
  // Each face: the corners counter-clockwise seen from outside in a right-handed view,
  // which is clockwise in this left-handed world; UVs follow.
  auto face = [&](Vector3 n, Vector3 u, Vector3 v) {
    // The arguments are unit axes, and multiplying by the half size component by component scales
    // them to this box.
    Vector3 c = n * h;
    Vector3 du = u * h, dv = v * h;
    Vector3 p0 = c - du - dv, p1 = c + du - dv, p2 = c + du + dv, p3 = c - du + dv;
    // For the six faces below with positive sizes, u x v points against n, so this branch runs.
    // Both branches keep the same UV per corner, so turning the winding does not mirror the
    // texture.
    if (glm::dot(glm::cross(p1 - p0, p2 - p0), n) < 0) {
      b.Tri(0, p0, p2, p1, {}, {0, 0}, {1, 1}, {1, 0});
      b.Tri(0, p0, p3, p2, {}, {0, 0}, {0, 1}, {1, 1});
    } else {
      b.Tri(0, p0, p1, p2, {}, {0, 0}, {1, 0}, {1, 1});
      b.Tri(0, p0, p2, p3, {}, {0, 0}, {1, 1}, {0, 1});
    }
  };
  face({0, 0, -1}, {1, 0, 0}, {0, 1, 0});
  face({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
  face({1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  face({-1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  face({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  face({0, -1, 0}, {1, 0, 0}, {0, 0, -1});
  return b.Finish(true);
}

std::shared_ptr<Mesh> Meshes::Sphere(float radius, int segments, int rings) {
  // Fewer than three sides or two bands would enclose no volume.
  segments = std::max(3, segments);
  rings = std::max(2, rings);
  std::vector<float> r, y;
  // `rings` counts bands, so there is one more circle than that: with 8, i = 4 is the equator at
  // full radius and y = 0.
  for (int i = 0; i <= rings; ++i) {
    float phi = kPi * i / rings;  // from the bottom pole up
    r.push_back(radius * std::sin(phi));
    y.push_back(-radius * std::cos(phi));
  }
  Builder b(1);
  Lathe(b, 0, r, y, segments, {0, 0, 0});
  return b.Finish();
}

std::shared_ptr<Mesh> Meshes::Cylinder(float radius, float height, int segments) {
  segments = std::max(3, segments);
  float h = height * 0.5f;
  Builder b(1);
  // Repeating each height with radius 0 and full radius makes the flat caps; the middle pair makes
  // the wall.
  Lathe(b, 0, {0, radius, radius, 0}, {-h, -h, h, h}, segments, {0, 0, 0});
  return b.Finish();
}

std::shared_ptr<Mesh> Meshes::Cone(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Builder b(1);
  // The centre is raised into the solid: at y = 0 it would lie in the base's plane and give no
  // sign for turning the base.
  Lathe(b, 0, {0, radius, 0}, {0, 0, height}, segments, {0, height * 0.3f, 0});
  return b.Finish();
}

std::shared_ptr<Mesh> Meshes::Capsule(float radius, float height, int segments) {
  segments = std::max(3, segments);
  // Half the straight part: height 2 and radius 0.5 give 0.5. A height below two radii gives 0,
  // leaving a sphere taller than asked.
  float half = std::max(0.0f, height * 0.5f - radius);
  int capRings = std::max(2, segments / 4);
  std::vector<float> r, y;
  for (int i = 0; i <= capRings; ++i) {
    float phi = 0.5f * kPi * i / capRings;
    r.push_back(radius * std::sin(phi));
    y.push_back(-half - radius * std::cos(phi));
  }
  // Starting again at the equator repeats that ring at +half; the strip between the two is the
  // straight wall.
  for (int i = 0; i <= capRings; ++i) {
    float phi = 0.5f * kPi + 0.5f * kPi * i / capRings;
    r.push_back(radius * std::sin(phi));
    y.push_back(half - radius * std::cos(phi));
  }
  Builder b(1);
  Lathe(b, 0, r, y, segments, {0, 0, 0});
  return b.Finish();
}

std::shared_ptr<Mesh> Meshes::Plane(float width, float depth, int cellsX, int cellsZ) {
  cellsX = std::max(1, cellsX);
  cellsZ = std::max(1, cellsZ);
  Builder b(1);
  for (int i = 0; i < cellsX; ++i)
    for (int j = 0; j < cellsZ; ++j) {
      // UVs run 0..1 over the whole plane, not per cell, with u along x and v along z.
      float u0 = float(i) / cellsX, u1 = float(i + 1) / cellsX, v0 = float(j) / cellsZ, v1 = float(j + 1) / cellsZ;
      Vector3 p00{(u0 - 0.5f) * width, 0, (v0 - 0.5f) * depth}, p10{(u1 - 0.5f) * width, 0, (v0 - 0.5f) * depth};
      Vector3 p01{(u0 - 0.5f) * width, 0, (v1 - 0.5f) * depth}, p11{(u1 - 0.5f) * width, 0, (v1 - 0.5f) * depth};
      // Going along z before x makes the normal +y, so no turning is needed.
      b.Tri(0, p00, p01, p11, {}, {u0, v0}, {u0, v1}, {u1, v1});
      b.Tri(0, p00, p11, p10, {}, {u0, v0}, {u1, v1}, {u1, v0});
    }
  return b.Finish(true);
}

// [SECTION] Boat hull

std::shared_ptr<Mesh> Meshes::BoatHull(const BoatHullDef& def) {
  enum { kHull = 0, kDeck = 1, kStripe = 2 };
  // `t` runs along the length from 0 to 1; the others are fractions of half the beam, the sheer
  // and the depth.
  struct Station {
    float t, halfWidth, deckRise, keel;
  };
  // Stern (transom) to bow: the widths, the rise of the deck and the keel's depth.
  constexpr std::array<Station, 6> stations{{
      {0.00f, 0.86f, 0.00f, 0.72f},
      {0.28f, 1.00f, 0.00f, 1.00f},
      {0.55f, 0.98f, 0.10f, 1.00f},
      {0.76f, 0.80f, 0.34f, 0.92f},
      {0.91f, 0.46f, 0.68f, 0.72f},
      {1.00f, 0.00f, 1.00f, 0.40f},
  }};
  // The cap applies to the default beam: 0.09 * 2.4 = 0.216 becomes 0.2.
  const float rimW = std::min(0.09f * def.beam, 0.2f), rimH = 0.16f * def.depth;
  struct Section {
    Vector3 gunwale, stripe, chine, keel, rimInner, deckEdge;
  };
  // Gives one side's corner points at a station, with side -1 or 1 mirroring x. Only the upper
  // points follow the sheer; chine and keel are measured from y = 0. The bow's zero half width
  // brings both sides together on the centre line, closing the hull.
  auto section = [&](const Station& s, float side) {
    float z = (s.t - 0.5f) * def.length;
    float hw = s.halfWidth * def.beam * 0.5f;
    float y = s.deckRise * def.sheer;
    float keel = s.keel * def.depth;
    // Near the bow the rim is wider than the hull, and without the limit its inner edge would
    // cross to the other side.
    float inner = std::max(0.0f, hw - rimW);
    return Section{{side * hw, y, z},
                   {side * hw * 0.97f, y - 0.24f * def.depth, z},
                   {side * hw * 0.78f, -0.62f * keel, z},
                   {0, -keel, z},
                   {side * inner, y, z},
                   {side * inner, y - rimH, z}};
  };
  Builder b(3);
  Vector3 axis{0, -0.45f * def.depth, 0};
  // Measured from a line inside the hull, with z dropped because only the side and height decide
  // which way a panel faces.
  auto outward = [&](Vector3 a, Vector3 c) {
    Vector3 m = (a + c) * 0.5f - axis;
    return Vector3(m.x, m.y, 0);
  };
  for (size_t i = 0; i + 1 < stations.size(); ++i)
    for (float side : {-1.0f, 1.0f}) {
      Section a = section(stations[i], side), c = section(stations[i + 1], side);
      b.QuadFacing(kStripe, a.gunwale, c.gunwale, c.stripe, a.stripe, outward(a.gunwale, c.stripe));
      b.QuadFacing(kHull, a.stripe, c.stripe, c.chine, a.chine, outward(a.stripe, c.chine));
      b.QuadFacing(kHull, a.chine, c.chine, c.keel, a.keel, outward(a.chine, c.keel));
      b.QuadFacing(kStripe, a.gunwale, c.gunwale, c.rimInner, a.rimInner, {0, 1, 0});
      // The inner wall is seen from the deck, so it faces the centre line.
      b.QuadFacing(kHull, a.rimInner, c.rimInner, c.deckEdge, a.deckEdge, {-side, 0.2f, 0});
      // The deck spans both sides, so it is added on one pass only.
      if (side > 0) {
        Section al = section(stations[i], -1), cl = section(stations[i + 1], -1);
        b.QuadFacing(kDeck, al.deckEdge, a.deckEdge, c.deckEdge, cl.deckEdge, {0, 1, 0});
      }
    }
  // Transom: the stern's flat face, and the inside of its upper part above the deck.
  Section r = section(stations[0], 1), l = section(stations[0], -1);
  Vector3 back{0, 0, -1};
  // A point inside the stern's outline, from which the fan reaches each edge; the gunwale edge is
  // closed separately after the loop.
  Vector3 mid = (r.gunwale + l.gunwale + r.keel) / 3.0f;
  const std::array<Vector3, 7> outline{r.gunwale, r.stripe, r.chine, r.keel, l.chine, l.stripe, l.gunwale};
  // The first and last edges, k = 0 and k = 5 of seven points, join gunwale to stripe and take the
  // stripe's colour.
  for (size_t k = 0; k + 1 < outline.size(); ++k)
    b.TriFacing(k == 0 || k + 2 == outline.size() ? kStripe : kHull, mid, outline[k], outline[k + 1], back);
  b.TriFacing(kStripe, mid, l.gunwale, r.gunwale, back);
  b.QuadFacing(kHull, l.rimInner, r.rimInner, r.deckEdge, l.deckEdge, {0, 0, 1});
  return b.Finish();
}

// [SECTION] Island

std::shared_ptr<Mesh> Meshes::Island(const IslandDef& def) {
  enum { kSand = 0, kGrass = 1, kRock = 2 };
  const int n = std::max(5, def.sides);
  const float R = def.radius, H = def.height;
  // Rings from under the water up: radius fraction, height.
  struct Ring {
    float r, y;
  };
  const std::array<Ring, 5> rings{{
      {1.18f, -2.2f},
      {1.00f, 0.12f},
      {0.80f, 0.50f},
      {0.56f, 0.50f + 0.45f * H},
      {0.26f, 0.50f + 0.85f * H},
  }};
  std::vector<float> angle(n), wobble(n);
  for (int k = 0; k < n; ++k) {
    // The jitter is at most 0.175 of a step either way, so neighbouring angles keep their order
    // and faces do not fold over.
    angle[k] = 2 * kPi * (k + 0.35f * (Noise(def.seed, k) - 0.5f)) / n;
    wobble[k] = 0.82f + 0.3f * Noise(def.seed, 100 + k);
  }
  // Depends only on ring and side, so neighbouring faces compute identical corners and leave no
  // cracks. The modulo joins the last side to the first.
  auto point = [&](int ring, int k) {
    k %= n;
    // Only the upper two rings are uneven, by up to an eighth of H: 0.5 either way for a height of
    // 4.
    float lift = ring >= 3 ? (Noise(def.seed, 200 + ring * 64 + k) - 0.5f) * 0.25f * H : 0.0f;
    float shift = ring >= 3 ? 0.12f * R : 0.0f;  // the hill stands a little off centre
    Vector3 p = OnCircle(R * rings[ring].r * wobble[k], angle[k], rings[ring].y + lift);
    p.x += shift;
    return p;
  };
  Vector3 peak{0.16f * R, H, 0.05f * R};
  // Seen from this point far under the island, slopes face away, which turns them up and outwards.
  Vector3 below{0, -R, 0};
  Builder b(3);
  for (int ring = 0; ring + 1 < int(rings.size()); ++ring)
    for (int k = 0; k < n; ++k) {
      Vector3 a = point(ring, k), c = point(ring, k + 1), d = point(ring + 1, k + 1), e = point(ring + 1, k);
      // Strips 0 and 1 run from under water to y = 0.5 as sand; above is grass, with about a third
      // of strip 3 turned to rock.
      int sub = ring < 2 ? kSand : kGrass;
      if (ring == 3 && Noise(def.seed, 400 + k) < 0.35f) sub = kRock;
      Color32 shade = Shade(def.seed, 500 + ring * 64 + k, 0.12f);
      Vector3 out = (a + c + d + e) * 0.25f - below;
      b.TriFacing(sub, a, c, d, out, shade);
      b.TriFacing(sub, a, d, e, out, Shade(def.seed, 900 + ring * 64 + k, 0.12f));
    }
  for (int k = 0; k < n; ++k) {
    Vector3 a = point(4, k), c = point(4, k + 1);
    b.TriFacing(Noise(def.seed, 700 + k) < 0.5f ? kRock : kGrass, a, c, peak, (a + c + peak) / 3.0f - below,
                Shade(def.seed, 800 + k, 0.12f));
  }
  return b.Finish();
}

// [SECTION] Palm

std::shared_ptr<Mesh> Meshes::Palm(const PalmDef& def) {
  enum { kTrunk = 0, kFronds = 1 };
  const float H = def.height;
  const int segs = 6, sides = 6;
  // The square keeps the foot upright and bends the top more: halfway up, a lean of 0.8 has moved
  // only 0.2.
  auto spine = [&](float s) { return Vector3(def.lean * s * s, s * H, 0); };
  Builder b(2);
  for (int i = 0; i < segs; ++i) {
    float s0 = float(i) / segs, s1 = float(i + 1) / segs;
    Vector3 c0 = spine(s0), c1 = spine(s1);
    // The next segment starts wider than this one ends: at height 6 the first ends at 0.24 and the
    // second starts at 0.28, leaving a ledge.
    float r0 = H * (0.05f - 0.02f * s0), r1 = H * (0.05f - 0.02f * s1) * 0.86f;  // ringed: narrower at each top
    // Odd segments are turned by half a side, so the edges do not line up.
    float twist = 0.5f * (i % 2);
    for (int k = 0; k < sides; ++k) {
      float a0 = 2 * kPi * (k + twist) / sides, a1 = 2 * kPi * (k + 1 + twist) / sides;
      Vector3 p00 = c0 + OnCircle(r0, a0, 0), p01 = c0 + OnCircle(r0, a1, 0);
      Vector3 p10 = c1 + OnCircle(r1, a0, 0), p11 = c1 + OnCircle(r1, a1, 0);
      Vector3 out = (p00 + p01 + p10 + p11) * 0.25f - (c0 + c1) * 0.5f;
      b.QuadFacing(kTrunk, p00, p01, p11, p10, out, Shade(def.seed, i * 16 + k, 0.15f));
    }
  }
  Vector3 crown = spine(1.0f) + Vector3(0, 0.05f * H, 0);
  // Coconuts: small octahedra under the crown.
  for (int c = 0; c < 3; ++c) {
    float a = 2 * kPi * c / 3 + 0.4f;
    Vector3 centre = crown + Vector3(0.09f * H * std::cos(a), -0.07f * H, 0.09f * H * std::sin(a));
    float r = 0.035f * H;
    const std::array<Vector3, 6> v{centre + Vector3(r, 0, 0), centre + Vector3(-r, 0, 0), centre + Vector3(0, r, 0),
                                   centre + Vector3(0, -r, 0), centre + Vector3(0, 0, r), centre + Vector3(0, 0, -r)};
    // One vertex from each axis pair per face gives the octahedron's eight faces.
    for (int sx : {0, 1})
      for (int sy : {2, 3})
        for (int sz : {4, 5}) b.TriOut(kTrunk, v[sx], v[sy], v[sz], centre, {90, 60, 35, 255});
  }
  // Fronds: drooping strips with a raised spine, seen from both sides.
  const int n = std::max(3, def.fronds);
  const float len = 0.55f * H;
  for (int f = 0; f < n; ++f) {
    float a = 2 * kPi * (f + 0.3f * Noise(def.seed, 50 + f)) / n;
    Vector3 dir{std::cos(a), 0, std::sin(a)};
    // Horizontal and at right angles to `dir`, also of unit length.
    Vector3 side{-dir.z, 0, dir.x};
    float rise = 0.25f + 0.2f * Noise(def.seed, 80 + f);
    constexpr int kSteps = 4;
    // All three start at the crown, so the outer triangles of the first step are empty and get
    // dropped.
    Vector3 prevS = crown, prevL = crown, prevR = crown;
    Color32 shade = Shade(def.seed, 120 + f, 0.2f);
    for (int i = 1; i <= kSteps; ++i) {
      float u = float(i) / kSteps;
      // Rises first, then the square term wins: at the tip the height is rise - 0.9 lengths,
      // between -0.65 and -0.45.
      Vector3 s = crown + dir * (len * u) + Vector3(0, len * (rise * u - 0.9f * u * u), 0);
      float w = 0.16f * H * std::sin(kPi * std::min(0.999f, u * 0.85f + 0.1f));
      Vector3 l = s + side * w + Vector3(0, -0.05f * H, 0), r = s - side * w + Vector3(0, -0.05f * H, 0);
      // Joining both edges to the spine ends the frond in a point.
      if (i == kSteps) l = r = s;
      // Two triangles on each half of the strip; the edges hang below the spine, so the halves
      // form a ridge.
      b.TriTwoSided(kFronds, prevS, s, l, shade);
      b.TriTwoSided(kFronds, prevS, prevL, l, shade);
      b.TriTwoSided(kFronds, prevS, r, s, shade);
      b.TriTwoSided(kFronds, prevS, prevR, r, shade);
      prevS = s;
      prevL = l;
      prevR = r;
    }
  }
  return b.Finish();
}

}  // namespace engine
