#pragma once
// The renderer: keeps the enabled cameras, mesh renderers and lights, the screen size and
// the render settings, and in the frame's render phase hands each camera's view to the
// drawing device (render-target cameras first, then by depth). Without a device (headless)
// it draws nothing; everything the game can ask of cameras and renderers still works.
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class MeshRenderer;
class Light;

class RenderSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Render;
  RenderSystem();
  ~RenderSystem() override;
  // The current engine's renderer, added on first use.
  static RenderSystem& Get() { return CurrentSystem<RenderSystem>(); }
  // The current engine's renderer if it has one.
  static RenderSystem* Find() { return FindCurrentSystem<RenderSystem>(); }

  // The drawing device (not owned; the window backend sets and clears it). Null: headless.
  void SetDevice(RenderDevice* device) { device_ = device; }
  RenderDevice* device() const { return device_; }
  bool IsDrawing() const { return device_ != nullptr; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  // The window's drawable size (backend) or the virtual screen's (headless).
  void SetScreenSize(int width, int height);

  RenderSettings settings;

  // [SECTION] Registries, in creation order
  void Add(Camera* c);
  void Remove(Camera* c);
  void Add(MeshRenderer* r);
  void Remove(MeshRenderer* r);
  void Add(Light* l);
  void Remove(Light* l);
  std::span<Camera* const> cameras() const { return cameras_; }
  std::span<MeshRenderer* const> renderers() const { return renderers_; }
  Light* sun() const { return lights_.empty() ? nullptr : lights_.front(); }

  void Render() override;

  struct Stats {
    int views = 0;
    int drawn = 0;   // sub-meshes drawn
    int culled = 0;  // sub-meshes outside the view
    int effectBatches = 0;  // particle and trail batches (one per effect material and view)
  };
  const Stats& lastFrameStats() const { return stats_; }

 private:
  void DrawCamera(Camera& camera);

  RenderDevice* device_ = nullptr;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Light*> lights_;
  std::vector<Camera*> order_;
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> transparent_;
  Stats stats_;
};

}  // namespace engine
