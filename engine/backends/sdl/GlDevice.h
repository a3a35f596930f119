#pragma once
// The OpenGL 3.3 core drawing device (shaders also valid as GLSL ES 3.00). Without
// multisampling, frames of the window's size are drawn straight into the window's back
// buffer (it needs a depth buffer); multisampled frames, and frames of another size, are
// drawn into an off-screen framebuffer, resolved and copied to the window. Either way the
// frame is in the back buffer until the swap: read it (ReadWindow) before swapping.
// Needs a current GL context (made by SdlBackend) for its whole life.
#include "engine/backends/sdl/GlFunctions.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace engine {

// The multisampling a driver gets when none is asked for, by its renderer name
// (GL_RENDERER): none on a software rasteriser (llvmpipe, softpipe, swrast, SwiftShader),
// where it costs more than the rest of the frame, 4 samples on graphics hardware.
int DefaultMultisampling(std::string_view renderer);

// Draws of one mesh range with one material, drawn as one instanced draw call: the
// members are order[start .. start + count), the first of them (the leader) the nearest.
struct InstanceBatch {
  int start = 0;
  int count = 0;
};
// Groups draws into instanced batches. Opaque draws (keepOrder false) join the batch of the
// first draw with the same mesh, range and material wherever they are in the list, and the
// batches keep the order of their first draws (near to far stays near to far for the
// nearest of each). Blended draws (keepOrder true) join only a neighbour's batch, so their
// far-to-near order holds. Reuses the vectors' capacity.
void GroupInstances(std::span<const DrawItem> items, bool keepOrder, std::vector<int>& order,
                    std::vector<InstanceBatch>& batches);

// UI triangles drawn with one texture bound. Untextured (white) commands join the run of
// their neighbours whatever texture it binds: their vertices are marked to skip the
// texture. Runs keep the list's drawing order.
struct UiRun {
  const Texture* texture = nullptr;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};
void MergeUiRuns(const DrawList2D& list, std::vector<UiRun>& runs);

class GlDevice final : public RenderDevice {
 public:
  struct Def {
    int samples = 4;  // multisampling of the frame (0 or 1: none)
    bool gles = false;  // compile the shaders as GLSL ES 3.00
    bool windowDepth = true;  // the window's framebuffer has a depth buffer
  };
  explicit GlDevice(Def def);
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  bool IsReady() const { return ready_; }
  const std::string& error() const { return error_; }

  void BeginFrame(int width, int height) override;
  void DrawView(const RenderView& view) override;
  void Draw2D(const DrawList2D& list, int width, int height) override;
  bool RequestScreenSize(int, int) override { return false; }  // the window answers this
  RenderCounters frameCounters() const override { return counters_; }
  int samples() const { return def_.samples; }

  // The size of the window's framebuffer (drawable pixels).
  void SetWindowSize(int width, int height);
  // Finishes the frame in the window's back buffer: resolves and copies it there unless it
  // was drawn there.
  void Present(int windowWidth, int windowHeight);
  // The window's back buffer, RGBA rows bottom to top: the frame after Present, until the swap.
  bool ReadWindow(std::vector<std::uint8_t>& rgba, int& width, int& height);
  int frameWidth() const { return width_; }
  int frameHeight() const { return height_; }
  // This frame is drawn straight into the window (no off-screen framebuffer, no copy).
  bool drawsIntoWindow() const { return direct_; }

  // Ties GPU copies to this device: a mesh or texture drawn by a later device re-uploads.
  std::uint64_t id() const { return id_; }
  const std::shared_ptr<int>& aliveToken() const { return alive_; }

 private:
  struct Program {
    GLuint id = 0;
    GLint loc[24] = {};
  };
  bool Compile(Program& p, const char* vs, const char* fs, const char* defines,
               std::initializer_list<const char*> uniforms);
  void EnsureTargets(int width, int height);
  // Clears the screen's target once a frame, before the first drawing into it; true when
  // `view` covers the whole screen, whose own clear that was.
  bool ClearScreen(const RenderView* view);
  void BindMesh(const Mesh& mesh);
  GLuint TextureId(const Texture* t);
  void BindTarget(const RenderView& view);
  // [SECTION] Particles and trails (GlEffects.cpp): one draw per effect batch
  bool SetUpEffects();
  void DrawEffects(const RenderView& view, const Matrix4& viewProj);
  void ReleaseEffects();
  // Draws the batches of one list; instance data of the view starts at `firstInstance`.
  void DrawBatches(std::span<const DrawItem> items, const std::vector<int>& order,
                   const std::vector<InstanceBatch>& batches, int firstInstance, const RenderView& view);
  void UseMeshProgram(bool textured, const RenderView& view);

  // [SECTION] Drawing state, changed only when it differs (each change is counted)
  void ForgetState();  // after GL calls that bypass the cache
  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  void BindTexture(GLuint texture);  // on unit 0
  void BindFramebuffer(GLuint fbo);
  void SetViewport(int x, int y, int width, int height);
  void SetBlend(bool on);
  void SetDepth(bool test, bool write);
  void SetCull(bool on);
  void DrawArrays(GLint first, GLsizei count);

  Def def_;
  bool ready_ = false;
  std::string error_;
  std::uint64_t id_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Program mesh_, meshTextured_, sky_, ui_;
  // [SECTION] Per view: which mesh programs have the view's uniforms, their last material
  bool viewSet_[2] = {};
  const Material* material_[2] = {};
  GLuint instanceVbo_ = 0;
  size_t instanceVboBytes_ = 0;
  std::vector<float> instances_;  // model and normal matrices of the view's draws (reused)
  std::vector<int> opaqueOrder_, blendedOrder_;
  std::vector<InstanceBatch> opaqueBatches_, blendedBatches_;
  std::vector<Vertex2D> uiVertices_;  // the UI's vertices as uploaded (reused)
  std::vector<UiRun> uiRuns_;
  GLuint emptyVao_ = 0;
  Program effect_;
  GLuint fxVao_ = 0, fxVbo_ = 0;
  size_t fxVboBytes_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiEbo_ = 0;
  size_t uiVboBytes_ = 0, uiEboBytes_ = 0;
  GLuint white_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  GLuint resolveFbo_ = 0, resolveColor_ = 0, resolveDepth_ = 0;
  int width_ = 0, height_ = 0;  // the frame's
  int targetWidth_ = 0, targetHeight_ = 0;  // the off-screen framebuffers'
  int windowWidth_ = 0, windowHeight_ = 0;
  bool direct_ = false;
  GLuint screenFbo_ = 0;  // where this frame's screen is drawn: 0 is the window
  bool screenCleared_ = false;
  std::vector<unsigned char> scratch_;  // interleaved vertices being uploaded (reused)
  struct State {
    GLuint program, vao, texture, framebuffer;
    int viewport[4];
    int blend, depthTest, depthWrite, cull;  // -1: unknown
  } state_{};
  RenderCounters counters_;
};

}  // namespace engine
