#pragma once
// The sea: a square low-poly grid whose vertices move with the wave field over game time,
// flat shaded, lighter on the crests. It can follow a target's x/z (the grid moves in
// whole cells, so the waves do not slide with it). Heights come from the wave field
// of a WaterVolume, the one buoyancy floats bodies on, in a window and headless: the
// surface holds no waves of its own.
//
// The mesh is rewritten in the late-update phase only when a device draws; headless runs
// skip that work (HeightAt and the bounds do not need it) and the mesh's vertices are not
// even made: they come with the first UpdateMesh (which forces it).
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/WaterVolume.h"
#include "engine/render/Waves.h"

namespace engine {

class MeshRenderer;

class WaterSurface : public Component {
 public:
  // The water whose waves are drawn; when unset, the first live WaterVolume of the
  // loaded scenes (kept once found). Without any, the default wave field.
  mutable Ref<WaterVolume> water;
  float size = 200.0f;    // metres, side of the square
  float cellSize = 2.5f;  // metres
  Color deepColor{0.07f, 0.36f, 0.58f, 1};
  Color crestColor{0.42f, 0.78f, 0.88f, 1};

  const WaveField& waves() const;
  // World y of the surface at (x, z) now (game time).
  float HeightAt(float x, float z) const;
  Vector3 NormalAt(float x, float z) const;
  // Keeps the grid centred on the target's x/z (null: stays where it is).
  void Follow(Transform* target) { follow_ = target ? target->gameObject() : nullptr; }
  Transform* followed() const {
    GameObject* o = follow_.Get();
    return o ? o->transform() : nullptr;
  }
  // Rebuilds the vertices for the current game time.
  void UpdateMesh();
  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  void Build();
  void Recentre();
  Ref<GameObject> follow_;
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  std::vector<float> heights_;  // grid corner heights, reused
  int cells_ = 0;
  float builtSize_ = 0, builtCell_ = 0;
};

}  // namespace engine
