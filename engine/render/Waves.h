#pragma once
// The shape of the sea: a sum of a few directional sine waves. The renderer moves the
// water mesh with it and physics floats bodies on it, so both see the same surface,
// in a window and headless.
#include <array>
#include <cmath>

namespace engine {

struct Wave {
  float amplitude;   // metres
  float wavelength;  // metres
  float speed;       // metres per second along the direction
  float dirX, dirZ;  // unit direction of travel in the xz plane
};

struct WaveField {
  float seaLevel = 0.0f;  // world y of the calm surface
  std::array<Wave, 3> waves{{
      {0.22f, 14.0f, 2.6f, 0.80f, 0.60f},
      {0.12f, 7.0f, 1.9f, -0.45f, 0.89f},
      {0.05f, 3.1f, 1.3f, 0.95f, -0.31f},
  }};

  // World y of the surface at (x, z) at `time` game seconds.
  float HeightAt(float x, float z, double time) const {
    float h = seaLevel;
    for (const Wave& w : waves) {
      float k = 6.2831853f / w.wavelength;
      float phase = k * (w.dirX * x + w.dirZ * z) - float(std::fmod(double(k) * w.speed * time, 6.283185307179586));
      h += w.amplitude * std::sin(phase);
    }
    return h;
  }

  // Upward unit normal of the surface at (x, z).
  void NormalAt(float x, float z, double time, float out[3]) const {
    float dx = 0, dz = 0;
    for (const Wave& w : waves) {
      float k = 6.2831853f / w.wavelength;
      float phase = k * (w.dirX * x + w.dirZ * z) - float(std::fmod(double(k) * w.speed * time, 6.283185307179586));
      float c = w.amplitude * k * std::cos(phase);
      dx += c * w.dirX;
      dz += c * w.dirZ;
    }
    float len = std::sqrt(dx * dx + 1.0f + dz * dz);
    out[0] = -dx / len;
    out[1] = 1.0f / len;
    out[2] = -dz / len;
  }
};

}  // namespace engine
