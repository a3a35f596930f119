#pragma once
// The shape of the sea: a sum of a few directional sine waves. The renderer moves the
// water mesh with it and physics floats bodies on it, so both see the same surface,
// in a window and headless.
#include <array>
#include <cmath>
#include <cstddef>

namespace engine {

struct Wave {
  float amplitude;   // metres
  float wavelength;  // metres
  float speed;       // metres per second along the direction
  float dirX, dirZ;  // unit direction of travel in the xz plane
  bool operator==(const Wave&) const = default;
};

struct WaveField {
  float seaLevel = 0.0f;  // world y of the calm surface
  std::array<Wave, 3> waves{{
      {0.22f, 14.0f, 2.6f, 0.80f, 0.60f},
      {0.12f, 7.0f, 1.9f, -0.45f, 0.89f},
      {0.05f, 3.1f, 1.3f, 0.95f, -0.31f},
  }};

  // The waves at one moment: the part of each wave's phase that depends on time, worked
  // out once for any number of points (a phase reduced to one turn keeps the sine on its
  // fast path far from the origin).
  struct Moment {
    struct Term {
      float kx, kz;     // wave number along x and z
      float offset;     // time part of the phase, in [0, 2π)
      float amplitude;  // metres
    };
    float seaLevel;
    std::array<Term, 3> terms;

    float PhaseOf(const Term& t, float x, float z) const {
      float phase = t.kx * x + t.kz * z - t.offset;
      return phase - 6.2831853f * std::nearbyint(phase * 0.15915494f);
    }
    float HeightAt(float x, float z) const {
      float h = seaLevel;
      for (const Term& t : terms) h += t.amplitude * std::sin(PhaseOf(t, x, z));
      return h;
    }
    // Upward unit normal of the surface at (x, z).
    void NormalAt(float x, float z, float out[3]) const {
      float dx = 0, dz = 0;
      for (const Term& t : terms) {
        float c = t.amplitude * std::cos(PhaseOf(t, x, z));
        dx += c * t.kx;
        dz += c * t.kz;
      }
      float len = std::sqrt(dx * dx + 1.0f + dz * dz);
      out[0] = -dx / len;
      out[1] = 1.0f / len;
      out[2] = -dz / len;
    }
  };

  Moment At(double time) const {
    Moment m{seaLevel, {}};
    for (std::size_t i = 0; i < waves.size(); ++i) {
      const Wave& w = waves[i];
      float k = 6.2831853f / w.wavelength;
      m.terms[i] = {k * w.dirX, k * w.dirZ, float(std::fmod(double(k) * w.speed * time, 6.283185307179586)),
                    w.amplitude};
    }
    return m;
  }

  // The surface at one moment and `dt` seconds before it, from one sine and one cosine
  // of each wave's phase (the earlier phase is the later one advanced by the wave's turn
  // over dt).
  struct Span {
    Moment now;
    std::array<float, 3> cosStep, sinStep;

    void HeightsAt(float x, float z, float& heightNow, float& heightBefore) const {
      heightNow = heightBefore = now.seaLevel;
      for (std::size_t i = 0; i < now.terms.size(); ++i) {
        const Moment::Term& t = now.terms[i];
        float phase = now.PhaseOf(t, x, z), s = std::sin(phase), c = std::cos(phase);
        heightNow += t.amplitude * s;
        heightBefore += t.amplitude * (s * cosStep[i] + c * sinStep[i]);
      }
    }
  };

  Span Over(double time, float dt) const {
    Span span{At(time), {}, {}};
    for (std::size_t i = 0; i < waves.size(); ++i) {
      const Wave& w = waves[i];
      float turn = 6.2831853f / w.wavelength * w.speed * dt;
      span.cosStep[i] = std::cos(turn);
      span.sinStep[i] = std::sin(turn);
    }
    return span;
  }

  // World y of the surface at (x, z) at `time` game seconds.
  float HeightAt(float x, float z, double time) const { return At(time).HeightAt(x, z); }

  bool operator==(const WaveField& o) const { return seaLevel == o.seaLevel && waves == o.waves; }

  // Upward unit normal of the surface at (x, z).
  void NormalAt(float x, float z, double time, float out[3]) const { At(time).NormalAt(x, z, out); }
};

}  // namespace engine
