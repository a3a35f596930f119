#pragma once
// The interface between the engine's renderer and a drawing device. The window backend
// (engine/backends/sdl) implements it with OpenGL; headless runs have no device and draw
// nothing, while cameras, mappings, bounds and UI layout keep working.
#include <cstdint>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Mesh;
class Texture;
struct Material;
struct Color32;

// A device's copy of a mesh or a texture, owned by the mesh or texture. Its destructor
// releases the GPU object when the device is still alive.
struct GpuResource {
  virtual ~GpuResource() = default;
};

enum class CameraClearFlags { Sky, SolidColor, Depth, Nothing };

struct DrawItem {
  const Mesh* mesh = nullptr;
  int first = 0;  // vertex range of the sub-mesh
  int count = 0;
  const Material* material = nullptr;
  Matrix4 model{1.0f};
  float distance = 0;  // from the camera, for sorting
};

// [SECTION] Effects (particles and trails, engine/render/Effects.h)

enum class EffectBlend { Additive, Alpha };

// How an effect's triangles are drawn: unlit, vertex colours, blended over the scene,
// depth-tested but not written. Shared between emitters; each material is one batch.
struct EffectMaterial {
  std::string name;
  EffectBlend blend = EffectBlend::Additive;
  bool soft = true;  // round, fading to the edge (false: hard quads and ribbons)
};
using EffectMaterialPtr = std::shared_ptr<const EffectMaterial>;

struct EffectVertex {
  Vector3 position{0, 0, 0};
  float u = 0, v = 0;        // 0..1 across the quad or ribbon (soft materials fade to the edges)
  std::uint32_t color = 0;   // RGBA8, R in the lowest byte
};
static_assert(sizeof(EffectVertex) == 24);

// One material's triangles for one camera.
struct EffectBatch {
  const EffectMaterial* material = nullptr;
  std::span<const EffectVertex> vertices;  // triangle list
};

// One camera's view of the scene.
struct RenderView {
  Matrix4 view{1.0f};
  Matrix4 projection{1.0f};  // OpenGL clip space
  Vector3 cameraPosition{0, 0, 0};
  Texture* target = nullptr;  // null: the screen
  int x = 0, y = 0, width = 0, height = 0;  // viewport in the target's pixels
  CameraClearFlags clear = CameraClearFlags::Sky;
  Color background = Color::Black();
  RenderSettings settings;
  bool hasSun = false;
  Vector3 sunDirection{0, -1, 0};  // the way the light travels
  Color sunColor = Color::White();  // with intensity applied
  std::span<const DrawItem> opaque;
  std::span<const DrawItem> transparent;  // far to near
  std::span<const EffectBatch> effects;   // drawn last, blended, depth-tested
};

// [SECTION] 2D drawing (the UI)

enum class Shape2D : int { Plain = 0, Rounded = 1, Text = 2 };

struct Vertex2D {
  float x = 0, y = 0;  // pixels, origin bottom left
  float u = 0, v = 0;  // texture coordinates, v = 0 at the first row of CPU pixels
  std::uint32_t color = 0xffffffffu;  // RGBA8, R in the lowest byte
  // Rounded: the point relative to the shape's centre, the half size, the corner radius
  // and the edge softness, all in pixels. Text: param0 is the distance-field edge (0.5 is
  // the glyph's outline) and param1 the smoothing width in distance units.
  float localX = 0, localY = 0;
  float halfWidth = 0, halfHeight = 0;
  float param0 = 0, param1 = 0;
  float shape = 0;  // Shape2D
};

struct DrawCommand2D {
  const Texture* texture = nullptr;  // null: white
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// Triangles of the UI in drawing order. Clear keeps the capacity, so a frame that draws
// what the last one drew allocates nothing.
struct DrawList2D {
  std::vector<Vertex2D> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<DrawCommand2D> commands;

  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
  // Starts (or continues) a run of triangles with this texture; returns the base vertex.
  std::uint32_t Begin(const Texture* texture, int vertexCount);
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
};

// What a frame has cost a device since its BeginFrame: draw calls, and changes of drawing
// state (program, vertex array, texture, framebuffer, viewport, and switches of blending,
// depth and culling) that reached the driver, and the bytes of textures and meshes copied
// to the GPU (pictures, glyphs added to an atlas, rewritten meshes such as the sea).
struct RenderCounters {
  int drawCalls = 0;
  int stateChanges = 0;
  std::int64_t textureUploadBytes = 0;
  std::int64_t meshUploadBytes = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // Starts a frame on a screen of this many pixels: clears it.
  virtual void BeginFrame(int width, int height) = 0;
  virtual void DrawView(const RenderView& view) = 0;
  virtual void Draw2D(const DrawList2D& list, int width, int height) = 0;
  // Asks for another screen size (the window resizes); false when the device cannot.
  virtual bool RequestScreenSize(int width, int height) = 0;
  // The current frame's cost so far (BeginFrame starts it at zero): read after the frame,
  // the whole frame's.
  virtual RenderCounters frameCounters() const = 0;
};

std::uint32_t PackColor(Color c);

}  // namespace engine
