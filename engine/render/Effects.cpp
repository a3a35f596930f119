/*
 * Simulates short-lived particles and ribbon trails and turns them into camera-facing triangles
 * grouped by material. Emitter and trail components feed one shared system: Emit fills a fixed
 * particle pool, while AttachTrail, AddTrailPoint and DetachTrail run a trail slot's life. Animate
 * ages both pools and frees what has expired, and BuildBatches then reads them without changing
 * them. Materials are known by their index, which ties each particle and trail to one vertex list.
 */
#include "engine/render/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/RenderDevice.h"

namespace engine {

namespace {

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Any unit vector at right angles to `v`.
Vector3 Perpendicular(Vector3 v) {
  // The helper axis must not be nearly parallel to v, or the cross product would shrink towards
  // zero and could not be normalized.
  Vector3 other = std::fabs(v.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
  return glm::normalize(glm::cross(v, other));
}

// Two triangles, a-b-c and a-c-d, sharing the diagonal a-c. The corners must therefore come in
// order around the quad.
void PushQuad(std::vector<EffectVertex>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, std::uint32_t ca,
              std::uint32_t cb, std::uint32_t cc, std::uint32_t cd, float ua, float ub) {
  // a-b at one end (v = 0 and 1), d-c at the other; u runs ua -> ub along.
  out.push_back({a, ua, 0, ca});
  out.push_back({b, ua, 1, cb});
  out.push_back({c, ub, 1, cc});
  out.push_back({a, ua, 0, ca});
  out.push_back({c, ub, 1, cc});
  out.push_back({d, ub, 0, cd});
}

}  // namespace

Color Particle::CurrentColor() const { return Lerp(colorStart, colorEnd, std::clamp(Life(), 0.0f, 1.0f)); }

// [SECTION] The system

EffectSystem::EffectSystem(Def def) : def_(def), rng_(def.seed ? def.seed : 1u) {
  particles_.resize(size_t(std::max(0, def_.maxParticles)));
  trails_.resize(size_t(std::max(0, def_.maxTrails)));
}

// A xorshift generator: a zero state would stay zero for good, which is why the constructor
// replaces a zero seed by 1. The 24 bits kept fit a float exactly, so the result stays below 1.
float EffectSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ >> 8) / float(1u << 24);
}

Vector3 EffectSystem::RandomDirection(Vector3 axis, float spreadDegrees) {
  float len = glm::length(axis);
  axis = len > 1e-6f ? axis / len : Vector3(0, 1, 0);
  // Uniform over the spherical cap of the cone's half-angle.
  float cosMax = std::cos(glm::radians(std::clamp(spreadDegrees, 0.0f, 180.0f)));
  // Equal steps of z cover equal areas of a sphere, so a uniform z gives an even spread without
  // crowding at the axis. With a 60 degree spread cosMax is 0.5, and a draw of 0.5 gives z = 0.75
  // and r = 0.66.
  float z = 1.0f - Random01() * (1.0f - cosMax);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  float phi = Random01() * 6.2831853f;
  Vector3 u = Perpendicular(axis), v = glm::cross(axis, u);
  return axis * z + u * (r * std::cos(phi)) + v * (r * std::sin(phi));
}

// Linear search, adding the material when it is new. materials_ and vertices_ must grow together,
// since BuildBatches uses one index for both.
std::uint16_t EffectSystem::MaterialIndex(const EffectMaterialPtr& m) {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (materials_[i] == m) return std::uint16_t(i);
  materials_.push_back(m);
  vertices_.emplace_back();
  return std::uint16_t(materials_.size() - 1);
}

// A negative count stands for the definition's burst. When the pool fills up, the rest of the
// request is dropped and counted: 10 asked with 3 slots free takes 3, adds 7 to dropped_ and
// returns 3.
int EffectSystem::Emit(const ParticleEmitterDef& def, Vector3 position, Vector3 direction, int count) {
  if (!def.material) return 0;
  if (count < 0) count = def.burst;
  const std::uint16_t material = MaterialIndex(def.material);
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    if (liveParticles_ >= int(particles_.size())) {
      dropped_ += count - i;
      break;
    }
    // Live particles fill the front of the pool without gaps. The slot may still hold an expired
    // particle's values, so a field left unset here would carry them over.
    Particle& p = particles_[size_t(liveParticles_++)];
    Vector3 dir = RandomDirection(direction, def.spreadDegrees);
    // The distance from the centre is uniform, so particles gather more densely near the middle of
    // the ball than at its edge.
    p.position = position + (def.radius > 0 ? RandomDirection(kUp, 180) * (def.radius * Random01()) : Vector3(0));
    p.velocity = dir * RandomRange(def.speedMin, def.speedMax);
    p.drift = def.drift;
    p.age = 0;
    p.lifetime = std::max(0.001f, RandomRange(def.lifetimeMin, def.lifetimeMax));
    p.gravity = def.gravity;
    p.drag = std::max(0.0f, def.drag);
    // One factor for both sizes keeps their proportion: a sizeJitter of 0.2 scales them by 0.8 to
    // 1.2.
    float scale = 1.0f + def.sizeJitter * (Random01() * 2.0f - 1.0f);
    p.sizeStart = def.sizeStart * scale;
    p.sizeEnd = def.sizeEnd * scale;
    p.colorStart = def.colorStart;
    p.colorEnd = def.colorEnd;
    p.material = material;
    ++taken;
  }
  return taken;
}

void EffectSystem::Animate(float dt) {
  if (dt > 0) {
    for (int i = 0; i < liveParticles_;) {
      Particle& p = particles_[size_t(i)];
      p.age += dt;
      if (p.age >= p.lifetime) {
        // Swap the last live particle in: order does not matter to the pool.
        p = particles_[size_t(--liveParticles_)];
        // i stays put so that the particle just swapped in is aged in this pass too.
        continue;
      }
      p.velocity.y -= p.gravity * dt;
      // Exponential decay can't reverse the velocity however long the step: drag 2 over 0.5 s
      // leaves about 37% of it. The drift is added separately and isn't slowed.
      if (p.drag > 0) p.velocity *= std::exp(-p.drag * dt);
      p.position += (p.velocity + p.drift) * dt;
      ++i;
    }
  }
  // Trails drop the points older than their time; a detached trail with none left frees.
  const double now = Time::time;
  // Only the slots up to the last one in use are looked at: slots are taken lowest first,
  // and the pool's slots lie a cache line or more apart.
  int end = 0;
  for (int i = 0; i < trailEnd_; ++i) {
    Trail& t = trails_[size_t(i)];
    if (!t.used) continue;
    int old = 0;
    // Keep one point past the limit while attached, so the tail ends at the limit.
    while (old < t.count && now - t.points[size_t(old)].time > t.def.time) ++old;
    // If every point of an attached trail is too old, the newest one stays, so the trail is never
    // left without a point.
    if (t.attached && old == t.count && old > 0) --old;
    if (old > 0) {
      // Points are kept oldest first from index 0. Copying forwards is fine for this overlap
      // because the destination starts before the source.
      std::copy(t.points.begin() + old, t.points.begin() + t.count, t.points.begin());
      t.count -= old;
    }
    if (!t.attached && t.count == 0)
      t.used = false;
    else
      end = i + 1;
  }
  trailEnd_ = end;
}

int EffectSystem::liveTrails() const {
  int n = 0;
  for (int i = 0; i < trailEnd_; ++i) n += trails_[size_t(i)].used ? 1 : 0;
  return n;
}

int EffectSystem::CountParticles(const EffectMaterial* material) const {
  int n = 0;
  for (const Particle& p : particles())
    if (materials_[p.material].get() == material) ++n;
  return n;
}

// [SECTION] Trails

int EffectSystem::AttachTrail(const TrailDef& def, Vector3 start) {
  if (!def.material) return -1;
  for (size_t i = 0; i < trails_.size(); ++i) {
    Trail& t = trails_[i];
    if (t.used) continue;
    t.def = def;
    t.material = MaterialIndex(def.material);
    t.count = 1;
    t.points[0] = {start, Time::time};
    t.attached = true;
    t.used = true;
    trailEnd_ = std::max(trailEnd_, int(i) + 1);
    return int(i);
  }
  static bool warned = false;
  if (!warned) Log::Warning("EffectSystem: every trail slot is taken; new trails are not drawn");
  warned = true;
  return -1;
}

void EffectSystem::AddTrailPoint(int slot, Vector3 position) {
  if (slot < 0 || slot >= int(trails_.size()) || !trails_[size_t(slot)].used) return;
  Trail& t = trails_[size_t(slot)];
  const double now = Time::time;
  // A lone starting point is never moved: the second point is added whatever its distance, giving
  // the ribbon its two ends.
  if (t.count > 1 && glm::length(position - t.points[size_t(t.count - 1)].position) < t.def.minVertexDistance) {
    t.points[size_t(t.count - 1)] = {position, now};  // the head follows the object
    return;
  }
  // When full, the oldest point makes room, so the tail may end before its time is up.
  if (t.count == kMaxTrailPoints) {
    std::copy(t.points.begin() + 1, t.points.end(), t.points.begin());
    --t.count;
  }
  t.points[size_t(t.count++)] = {position, now};
}

// The slot stays in use while the remaining points age, and Animate frees it once the last is
// gone.
void EffectSystem::DetachTrail(int slot) {
  if (slot < 0 || slot >= int(trails_.size())) return;
  trails_[size_t(slot)].attached = false;
}

// [SECTION] Triangles for a camera

void EffectSystem::BuildTrail(const Trail& t, Vector3 cameraPosition, std::vector<EffectVertex>& out) const {
  if (t.count < 2) return;
  const double now = Time::time;
  const float span = std::max(1e-4f, t.def.time);
  // The ribbon's sideways direction at a point, from its neighbours on both sides (or itself at an
  // end). Adjoining quads get the same side there, so their edges meet. Seen straight along its
  // length, the ribbon collapses to zero width.
  auto sideAt = [&](int i) {
    Vector3 a = t.points[size_t(std::max(0, i - 1))].position, b = t.points[size_t(std::min(t.count - 1, i + 1))].position;
    Vector3 along = b - a;
    Vector3 toCamera = cameraPosition - t.points[size_t(i)].position;
    Vector3 side = glm::cross(along, toCamera);
    float len = glm::length(side);
    return len > 1e-6f ? side / len : Vector3(0);
  };
  // Each point's place between head (0) and tail (1) follows its age.
  auto fade = [&](int i) { return std::clamp(float(now - t.points[size_t(i)].time) / span, 0.0f, 1.0f); };
  for (int i = 0; i + 1 < t.count; ++i) {
    float f0 = fade(i), f1 = fade(i + 1);
    float w0 = t.def.widthStart + (t.def.widthEnd - t.def.widthStart) * f0;
    float w1 = t.def.widthStart + (t.def.widthEnd - t.def.widthStart) * f1;
    Vector3 s0 = sideAt(i) * (w0 * 0.5f), s1 = sideAt(i + 1) * (w1 * 0.5f);
    Vector3 p0 = t.points[size_t(i)].position, p1 = t.points[size_t(i + 1)].position;
    std::uint32_t c0 = PackColor(Lerp(t.def.colorStart, t.def.colorEnd, f0));
    std::uint32_t c1 = PackColor(Lerp(t.def.colorStart, t.def.colorEnd, f1));
    // u along the ribbon does not fade (the colours do); v across it does.
    PushQuad(out, p0 - s0, p0 + s0, p1 + s1, p1 - s1, c0, c0, c1, c1, 0.5f, 0.5f);
  }
}

// Makes at most one batch per material, its particles first and then its trails. The returned span
// looks into batches_, which the next call clears.
std::span<const EffectBatch> EffectSystem::BuildBatches(Vector3 cameraPosition, Vector3 cameraRight, Vector3 cameraUp) {
  for (auto& v : vertices_) v.clear();
  batches_.clear();
  const size_t n = materials_.size();
  for (size_t m = 0; m < n; ++m) {
    std::vector<EffectVertex>& out = vertices_[m];
    order_.clear();
    for (int i = 0; i < liveParticles_; ++i)
      if (particles_[size_t(i)].material == m) order_.push_back(std::uint32_t(i));
    // Alpha blending depends on drawing order, so these go farthest first; other blends keep the
    // pool's order. Only particles within one material are sorted.
    if (materials_[m]->blend == EffectBlend::Alpha) {
      std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return glm::length(particles_[a].position - cameraPosition) > glm::length(particles_[b].position - cameraPosition);
      });
    }
    for (std::uint32_t i : order_) {
      const Particle& p = particles_[i];
      float h = p.Size() * 0.5f;
      Vector3 r = cameraRight * h, u = cameraUp * h;
      std::uint32_t c = PackColor(p.CurrentColor());
      PushQuad(out, p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u, c, c, c, c, 0, 1);
    }
    for (int i = 0; i < trailEnd_; ++i)
      if (const Trail& t = trails_[size_t(i)]; t.used && t.material == m) BuildTrail(t, cameraPosition, out);
    if (!out.empty()) batches_.push_back({materials_[m].get(), out});
  }
  return batches_;
}

// [SECTION] Components

void ParticleEmitter::OnStart() {
  if (playOnStart) Play();
}

// Also restarts a running emitter: the clock and the owed fraction go back to zero and the burst
// fires again.
void ParticleEmitter::Play() {
  playing_ = true;
  elapsed_ = 0;
  owed_ = 0;
  if (def.burst > 0) EffectSystem::Get().Emit(def, transform()->position(), transform()->forward(), def.burst);
}

void ParticleEmitter::Stop() { playing_ = false; }

void ParticleEmitter::OnUpdate() {
  if (!playing_) return;
  float dt = Time::deltaTime;
  // A negative duration never ends. Otherwise the last step is cut to what remains: at 0.95 s of 1
  // s, a 0.1 s frame emits for 0.05 s only.
  if (def.duration >= 0 && elapsed_ + dt > def.duration) {
    dt = std::max(0.0f, def.duration - elapsed_);
    playing_ = false;
  }
  elapsed_ += dt;
  owed_ += def.rate * dt;
  int count = int(owed_);
  if (count <= 0) return;
  // The fraction carries over so that low rates still emit: at 25 per second and 0.016 s frames,
  // 0.4 is owed per frame, so the third frame emits one and keeps 0.2.
  owed_ -= float(count);
  EffectSystem::Get().Emit(def, transform()->position(), transform()->forward(), count);
}

void TrailRenderer::OnEnable() { slot_ = EffectSystem::Get().AttachTrail(def, transform()->position()); }

void TrailRenderer::OnLateUpdate() { EffectSystem::Get().AddTrailPoint(slot_, transform()->position()); }

// Adds a last point where the object is now, then lets the trail fade on its own. With no system
// to be found, only the handle is reset.
void TrailRenderer::OnDisable() {
  if (EffectSystem* fx = EffectSystem::Find()) {
    fx->AddTrailPoint(slot_, transform()->position());
    fx->DetachTrail(slot_);
  }
  slot_ = -1;
}

}  // namespace engine
