/*
 * Draws frames through OpenGL: BeginFrame sizes the targets, DrawView renders a camera's meshes
 * and sky, Draw2D lays the UI over them, and Present copies the result to the window unless it was
 * drawn there directly. Meshes and textures are uploaded when a draw first needs them; the copy
 * stays with the resource, marked with a device id and a version that decide whether it can be
 * reused. Binds and switches pass through a cache of GL state, so code that calls GL directly must
 * update that cache, restore what it changed or call ForgetState. The frame calls do nothing
 * unless the constructor finished without an error.
 */
#include "engine/backends/sdl/GlDevice.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <glm/gtc/type_ptr.hpp>

#include "engine/backends/sdl/Shaders.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Ids start at 1 and are not reused, so a copy left by a destroyed device can't match a later one,
// and a copy whose id is still 0 matches none.
std::uint64_t g_nextDeviceId = 1;

// [SECTION] GPU copies of meshes and textures

struct GlMeshCopy final : GpuResource {
  // Watches the token of the device that made the copy. Once it has expired, the names below may
  // belong to nothing, or to other objects in a newer context, so they must not be deleted.
  std::weak_ptr<int> alive;
  std::uint64_t device = 0;
  // Version of the mesh data last sent; BindMesh compares it with the mesh's own to decide whether
  // to upload.
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0;
  // Size of the buffer's store, which grows but does not shrink, so smaller data can reuse it.
  size_t capacity = 0;  // bytes
  ~GlMeshCopy() override {
    if (alive.expired()) return;  // the context went with its device
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
  }
};

// Size stays 0 x 0 until storage is allocated, which makes TextureId allocate on first use. The
// framebuffer and depth buffer are made for render targets alone and are 0 for ordinary textures.
struct GlTextureCopy final : GpuResource {
  std::weak_ptr<int> alive;
  std::uint64_t device = 0;
  std::uint64_t version = 0;
  GLuint tex = 0, fbo = 0, depth = 0;
  int width = 0, height = 0;
  ~GlTextureCopy() override {
    if (alive.expired()) return;
    glDeleteTextures(1, &tex);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

// Interleaved layout of one vertex in the buffer. The attribute pointers in BindMesh use its
// offsets, so a field changed here must be changed there and in the shader inputs too.
struct MeshVertex {
  float pos[3];
  float normal[3];
  std::uint8_t color[4];
  float uv[2];
};
// 12 + 12 + 4 + 8 bytes: any padding would change the stride and the upload size.
static_assert(sizeof(MeshVertex) == 36);

// Indices into Program::loc, which Compile fills in the order of the name list it is given. Both
// orders must match: kTexture is 12, so "uTexture" has to be the thirteenth name.
enum MeshUniform {
  kViewProj, kColor, kGloss, kUnlit, kSunDir, kSunColor, kAmbientSky, kAmbientGround, kCameraPos, kFogColor, kFog,
  kSkyReflect, kTexture, kTextureFlip, kTextureST
};
// Per instance: the model matrix (4 columns) and the normal matrix (3 columns).
constexpr GLuint kModelAttribute = 4, kNormalMatrixAttribute = 8;
// 25 floats, 100 bytes per instance. A matrix attribute takes one location per column, so the
// model matrix fills locations 4 to 7 and the normal matrix 8 to 10.
constexpr int kInstanceFloats = 16 + 9;
// These two follow the same rule as MeshUniform: their order is that of the names passed to
// Compile.
enum SkyUniform { kSkyInvViewProj, kSkyCameraPos, kSkyTop, kSkyHorizon, kSkyBottom, kSkySunDir, kSkySunColor };
enum UiUniform { kUiScreen, kUiTexture };

// Returns the shader, or 0 with the driver's log in `error`. GL joins the three strings into one
// source; the header goes first because GLSL accepts a version directive only ahead of other code,
// and the defines must precede the body that tests them.
GLuint CompileStage(GLenum type, const char* header, const char* defines, const char* body, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* parts[3] = {header, defines, body};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // GL cuts a longer log to fit and terminates it, so the text is a valid string whatever its
    // length.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

void SetVec3(GLint loc, const Vector3& v) { glUniform3f(loc, v.x, v.y, v.z); }
void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }
// Without a sun the uniform still gets a unit vector, while SunColor gives black. With one, the
// direction must not be zero, since normalizing divides by its length.
Vector3 SunDirection(const RenderView& v) { return v.hasSun ? glm::normalize(v.sunDirection) : Vector3(0, -1, 0); }
Color SunColor(const RenderView& v) { return v.hasSun ? v.sunColor : Color{0, 0, 0, 1}; }

}  // namespace

// [SECTION] Instancing

void GroupInstances(std::span<const DrawItem> items, bool keepOrder, std::vector<int>& order,
                    std::vector<InstanceBatch>& batches) {
  // Two draws can share an instanced call when they use the same vertex range of the same mesh
  // with the same material; just their matrices may differ.
  auto same = [&](int a, int b) {
    const DrawItem &x = items[size_t(a)], &y = items[size_t(b)];
    return x.mesh == y.mesh && x.first == y.first && x.count == y.count && x.material == y.material;
  };
  order.resize(items.size());
  // Starts as list order and stays so with keepOrder. Batches index into `order`, not into
  // `items`.
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  if (!keepOrder) {
    // Equal keys side by side, each group in list order (its nearest draw first).
    auto key = [&](int i) {
      const DrawItem& d = items[size_t(i)];
      // The addresses are compared as integers because `<` on unrelated pointers has no specified
      // order. Which group sorts first doesn't matter here: the groups are put back in list order
      // below.
      return std::tuple(reinterpret_cast<std::uintptr_t>(d.mesh), d.first, d.count,
                        reinterpret_cast<std::uintptr_t>(d.material));
    };
    // The sort must be stable: equal keys keep ascending indices, which makes the first entry of a
    // group its earliest draw.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  }
  batches.clear();
  for (int i = 0; i < int(order.size()); ++i) {
    // Just neighbours are joined. Draws A, B, A give three batches with keepOrder, which blending
    // needs, but two after sorting.
    if (!batches.empty() && same(order[size_t(batches.back().start)], order[size_t(i)]))
      ++batches.back().count;
    else
      batches.push_back({i, 1});
  }
  // Batches in the order of their leaders.
  if (!keepOrder)
    std::sort(batches.begin(), batches.end(), [&](const InstanceBatch& a, const InstanceBatch& b) {
      // For draws A, B, A where B sorts first, `order` is 1, 0, 2 and the batches are {0, 1} and
      // {1, 2}. Their leaders are draws 1 and 0, so {1, 2} moves to the front. `order` itself
      // stays as it is, so the starts remain valid. Leaders are distinct, so an unstable sort is
      // enough.
      return order[size_t(a.start)] < order[size_t(b.start)];
    });
}

// Joins neighbouring commands into runs that one draw call can cover. Commands (none, 0, 6), (T,
// 6, 6), (none, 12, 6) become one run (T, 0, 18); a following (U, 18, 6) starts another. Draw
// order is unchanged, as overlapping UI requires.
void MergeUiRuns(const DrawList2D& list, std::vector<UiRun>& runs) {
  runs.clear();
  for (const DrawCommand2D& c : list.commands) {
    // An empty command would otherwise split a run or cost a draw call that shows nothing.
    if (c.indexCount == 0) continue;
    if (!runs.empty()) {
      UiRun& last = runs.back();
      const bool joins = !c.texture || !last.texture || c.texture == last.texture;
      // A run is drawn as a single index range, so a gap or a jump in the indices has to start a
      // new one.
      if (joins && last.firstIndex + last.indexCount == c.firstIndex) {
        // A run that began untextured takes the first texture it meets; from then on a different
        // texture ends it.
        if (!last.texture) last.texture = c.texture;
        last.indexCount += c.indexCount;
        continue;
      }
    }
    runs.push_back({c.texture, c.firstIndex, c.indexCount});
  }
}

// [SECTION] Set-up

int DefaultMultisampling(std::string_view renderer) {
  // Mesa's software rasterisers and Google's: each sample is shaded and resolved on the CPU.
  static constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast", "SwiftShader",
                                                   "Software Rasterizer"};
  // Looks for the name anywhere in the renderer string, since drivers add versions and other
  // details around it. The match is case-sensitive.
  for (std::string_view name : kSoftware)
    if (renderer.find(name) != std::string_view::npos) return 0;
  return 4;
}

// An OpenGL context must be current here. Any failure leaves the reason in `error_` and returns
// before `ready_` is set; the object still exists and can be destroyed as usual.
GlDevice::GlDevice(Def def) : def_(def), id_(g_nextDeviceId++) {
  // Every program is compiled and linked here, before the first frame.
  const auto meshUniforms = {"uViewProj", "uColor",    "uGloss",      "uUnlit",    "uSunDir",
                             "uSunColor", "uAmbientSky", "uAmbientGround", "uCameraPos", "uFogColor",
                             "uFog",      "uSkyReflect", "uTexture",    "uTextureFlip", "uTextureST"};
  // Stops at the first failure, so `error_` describes that one. The mesh shaders are compiled
  // twice from the same source, the second time with TEXTURED defined, and share one list of
  // uniform names.
  if (!Compile(mesh_, gl::kMeshVertex, gl::kMeshFragment, "", meshUniforms) ||
      !Compile(meshTextured_, gl::kMeshVertex, gl::kMeshFragment, "#define TEXTURED\n", meshUniforms) ||
      !Compile(sky_, gl::kSkyVertex, gl::kSkyFragment, "",
               {"uInvViewProj", "uCameraPos", "uTop", "uHorizon", "uBottom", "uSunDir", "uSunColor"}) ||
      !Compile(ui_, gl::kUiVertex, gl::kUiFragment, "", {"uScreen", "uTexture"}) || !SetUpEffects()) {
    Log::Error("OpenGL renderer: " + error_);
    return;
  }
  // The sky is drawn without vertex attributes, yet a core profile refuses to draw unless some
  // vertex array is bound.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceVbo_);

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiEbo_);
  // Must be bound before the lines below: the vertex array records the attribute pointers, the
  // vertex buffer bound when each is set, and the index buffer. Draw2D then restores them all with
  // one bind.
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo_);
  const GLsizei stride = sizeof(Vertex2D);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, u)));
  glEnableVertexAttribArray(2);
  // Normalized: the bytes 0 to 255 reach the shader as 0.0 to 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glEnableVertexAttribArray(3);
  // Reads four floats starting at localX, so the three fields after it in Vertex2D must be floats
  // that follow without a gap. The next attribute reads three from param0 in the same way.
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, localX)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, param0)));
  // Unbinds it so that later attribute or index buffer calls can't alter what it recorded.
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  // What TextureId returns for a null texture, so that untextured UI runs have something to bind.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps; without them the texture would count as
  // incomplete and not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Fixed for the device's life: one blending, one depth test, outward faces wind
  // clockwise on screen in this left-handed world, every texture on unit 0.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Less-or-equal rather than less: depth is cleared to 1, and the sky at the far plane has depth
  // 1 too, so a strict test would reject it.
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(meshTextured_.id);
  // A sampler's unit is stored in its program and glUniform acts on the program in use, so setting
  // it once per program is enough.
  glUniform1i(meshTextured_.loc[kTexture], 0);
  glUseProgram(ui_.id);
  glUniform1i(ui_.loc[kUiTexture], 0);
  glUseProgram(0);
  // The calls above went straight to GL, so the cached state is not to be relied on.
  ForgetState();
  ready_ = glGetError() == GL_NO_ERROR;
  if (!ready_) {
    error_ = "OpenGL reported an error while setting up";
    Log::Error("OpenGL renderer: " + error_);
  }
}

// The context must still be current. GL ignores the name 0 in its delete calls, so this also works
// after a failed set-up or when no offscreen target was ever made.
GlDevice::~GlDevice() {
  // GPU copies held by meshes and textures see the token go and leave their objects to
  // the context, which goes right after this device.
  for (Program* p : {&mesh_, &meshTextured_, &sky_, &ui_})
    if (p->id) glDeleteProgram(p->id);
  ReleaseEffects();
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteBuffers(1, &uiEbo_);
  glDeleteTextures(1, &white_);
  // Without multisampling both members hold the same framebuffer name, or both are 0, and the
  // shared one is deleted below.
  if (msaaFbo_ != resolveFbo_) {
    glDeleteFramebuffers(1, &msaaFbo_);
    glDeleteRenderbuffers(1, &msaaColor_);
    glDeleteRenderbuffers(1, &msaaDepth_);
  }
  glDeleteFramebuffers(1, &resolveFbo_);
  glDeleteTextures(1, &resolveColor_);
  glDeleteRenderbuffers(1, &resolveDepth_);
  alive_.reset();
}

// Builds one program and looks up its uniforms in the order given, which must be the order of the
// matching enum and fit in `loc`.
bool GlDevice::Compile(Program& p, const char* vs, const char* fs, const char* defines,
                       std::initializer_list<const char*> uniforms) {
  const char* header = def_.gles ? gl::kEsHeader : gl::kDesktopHeader;
  GLuint v = CompileStage(GL_VERTEX_SHADER, header, defines, vs, error_);
  if (!v) return false;
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, header, defines, fs, error_);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, v);
  glAttachShader(p.id, f);
  glLinkProgram(p.id);
  // GL merely marks an attached shader for deletion; it goes when the program does, so this holds
  // whether or not linking worked.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    error_ = std::string("shaders do not link: ") + log;
    // The program's id is kept, and the destructor deletes it.
    return false;
  }
  int i = 0;
  // A uniform the shader doesn't use gets location -1, which glUniform calls silently ignore. That
  // lets the plain and the textured mesh program share one name list.
  for (const char* u : uniforms) p.loc[i++] = glGetUniformLocation(p.id, u);
  return true;
}

// Just stored: EnsureTargets compares it with the frame size in the next BeginFrame, so call this
// first for a new size to count in that frame.
void GlDevice::SetWindowSize(int width, int height) {
  windowWidth_ = width;
  windowHeight_ = height;
}

// Chooses where the frame is drawn and leaves it in `screenFbo_`: the window itself, the
// multisampled target, or the single-sampled one that Present reads. It binds objects behind the
// cache, so ForgetState has to follow.
void GlDevice::EnsureTargets(int width, int height) {
  width_ = width;
  height_ = height;
  // Without multisampling a frame of the window's size needs nothing in between: it is
  // drawn into the window's back buffer, which the swap shows.
  direct_ = def_.samples <= 1 && def_.windowDepth && width == windowWidth_ && height == windowHeight_;
  // Framebuffer 0 is the window's. Offscreen targets made earlier are kept for a later frame that
  // needs them.
  if (direct_) {
    screenFbo_ = 0;
    return;
  }
  // The targets' size is tracked apart from the frame's, because a direct frame changes the latter
  // alone. Going from 800 x 600 offscreen to a direct 1280 x 720 and back finds the 800 x 600
  // targets still usable.
  if (width == targetWidth_ && height == targetHeight_ && resolveFbo_) {
    screenFbo_ = msaaFbo_;
    return;
  }
  targetWidth_ = width;
  targetHeight_ = height;
  if (!resolveFbo_) {
    glGenFramebuffers(1, &resolveFbo_);
    glGenTextures(1, &resolveColor_);
    glGenRenderbuffers(1, &resolveDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, resolveColor_);
  // Null data reserves storage without filling it; the frame's first clear gives it contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth_);
  if (def_.samples > 1) {
    if (!msaaFbo_ || msaaFbo_ == resolveFbo_) {
      glGenFramebuffers(1, &msaaFbo_);
      glGenRenderbuffers(1, &msaaColor_);
      glGenRenderbuffers(1, &msaaDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    // Colour and depth must have the same sample count, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, def_.samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, def_.samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Warning("OpenGL renderer: multisampling is not available; drawing without it");
      glDeleteFramebuffers(1, &msaaFbo_);
      glDeleteRenderbuffers(1, &msaaColor_);
      glDeleteRenderbuffers(1, &msaaDepth_);
      msaaColor_ = msaaDepth_ = 0;
      // With samples at 0 later frames neither try again nor repeat the warning, and they may
      // qualify for direct drawing. Sharing the resolve framebuffer sends drawing straight into it
      // and tells Present to skip the resolve.
      def_.samples = 0;
      msaaFbo_ = resolveFbo_;
    }
  } else {
    msaaFbo_ = resolveFbo_;
  }
  screenFbo_ = msaaFbo_;
}

// [SECTION] Uploads

void GlDevice::BindMesh(const Mesh& mesh) {
  // Leaves the mesh's vertex array bound with current data in its buffer. The cast gives null when
  // the mesh has no copy or one of another type; that, or a copy of another device, leads to a new
  // one.
  auto* copy = dynamic_cast<GlMeshCopy*>(mesh.gpu.get());
  if (!copy || copy->device != id_) {
    auto fresh = std::make_unique<GlMeshCopy>();
    fresh->alive = alive_;
    fresh->device = id_;
    glGenVertexArrays(1, &fresh->vao);
    glGenBuffers(1, &fresh->vbo);
    glBindVertexArray(fresh->vao);
    // Each pointer below remembers this buffer. Later uploads may replace its store but keep its
    // name, so the pointers need no renewal.
    glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The instance matrices: pointed at the view's instance data by each draw.
    for (GLuint a = kModelAttribute; a < kNormalMatrixAttribute + 3; ++a) {
      // Divisor 1 moves these attributes on once per instance instead of once per vertex, so all
      // vertices of an instance see the same matrices.
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    // The array was bound directly above, so the cache is told, and the BindVertexArray below has
    // nothing to do.
    state_.vao = fresh->vao;
    copy = fresh.get();
    // The move hands over ownership without moving the object, so `copy` stays valid.
    mesh.gpu = std::move(fresh);
  }
  BindVertexArray(copy->vao);
  // The array is already bound, so an unchanged mesh needs no more.
  if (copy->version == mesh.version()) return;
  copy->version = mesh.version();
  const size_t n = mesh.positions.size();
  scratch_.resize(n * sizeof(MeshVertex));
  auto* out = reinterpret_cast<MeshVertex*>(scratch_.data());
  // Normals, colours and uvs are optional. One whose length differs from the positions' is ignored
  // as a whole, which also keeps the loop from reading past its end; defaults take its place.
  const bool hasN = mesh.normals.size() == n, hasC = mesh.colors.size() == n, hasUv = mesh.uvs.size() == n;
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = out[i];
    std::memcpy(v.pos, &mesh.positions[i], sizeof v.pos);
    if (hasN)
      std::memcpy(v.normal, &mesh.normals[i], sizeof v.normal);
    else
      v.normal[0] = 0, v.normal[1] = 1, v.normal[2] = 0;
    Color32 c = hasC ? mesh.colors[i] : Color32{};
    v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
    v.uv[0] = hasUv ? mesh.uvs[i].x : 0;
    v.uv[1] = hasUv ? mesh.uvs[i].y : 0;
  }
  glBindBuffer(GL_ARRAY_BUFFER, copy->vbo);
  counters_.meshUploadBytes += std::int64_t(scratch_.size());
  // 100 vertices allocate 3600 bytes. A later 80 overwrite the first 2880 and leave the rest
  // unused; 101 need 3636, so the store is replaced.
  if (scratch_.size() > copy->capacity) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size()), scratch_.data(), GL_DYNAMIC_DRAW);
    copy->capacity = scratch_.size();
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(scratch_.size()), scratch_.data());
  }
}

// Returns the texture's GL name with its contents up to date. An upload leaves the texture bound,
// but an unchanged one isn't bound at all, so callers still go through BindTexture.
GLuint GlDevice::TextureId(const Texture* t) {
  if (!t) return white_;
  auto* copy = dynamic_cast<GlTextureCopy*>(t->gpu.get());
  if (!copy || copy->device != id_) {
    auto fresh = std::make_unique<GlTextureCopy>();
    fresh->alive = alive_;
    fresh->device = id_;
    glGenTextures(1, &fresh->tex);
    copy = fresh.get();
    t->gpu = std::move(fresh);
  }
  if (copy->version == t->version()) return copy->tex;
  // Kept from before the update, because ChangedRowsSince needs the version this copy last held.
  const std::uint64_t had = copy->version;
  copy->version = t->version();
  glBindTexture(GL_TEXTURE_2D, copy->tex);
  state_.texture = copy->tex;
  // Filter and wrap modes are passed on just here, so a change to them shows once the texture's
  // version has moved.
  GLint filter = t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint wrap = t->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (t->isRenderTarget()) {
    // A version change at the same size leaves the drawn picture alone. A new size replaces the
    // storage, and its contents are undefined until something is drawn or cleared.
    if (copy->width != t->width() || copy->height != t->height()) {
      // Called while drawing (a material or raw image shows the target): keep the bound framebuffer.
      GLint bound = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      if (!copy->fbo) {
        glGenFramebuffers(1, &copy->fbo);
        glGenRenderbuffers(1, &copy->depth);
      }
      glBindRenderbuffer(GL_RENDERBUFFER, copy->depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t->width(), t->height());
      glBindFramebuffer(GL_FRAMEBUFFER, copy->fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy->tex, 0);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, copy->depth);
      copy->width = t->width();
      copy->height = t->height();
      // Restoring the binding also keeps the cached framebuffer true without touching the cache.
      glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    }
    return copy->tex;
  }
  const bool r8 = t->format() == TextureFormat::R8;
  size_t needed = size_t(t->width()) * t->height() * (r8 ? 1 : 4);
  // Rows are packed without padding. A one-byte texture 3 pixels wide has 3-byte rows, while GL's
  // default alignment of 4 would step 4 bytes from row to row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Too few pixels count as none: the storage is then made without data, rather than letting GL
  // read past the end of the vector.
  const std::uint8_t* data = t->pixels().size() >= needed && needed > 0 ? t->pixels().data() : nullptr;
  const GLenum format = r8 ? GL_RED : GL_RGBA;
  if (copy->width == t->width() && copy->height == t->height() && data) {
    // Only the rows changed since this copy was made (glyphs added to an atlas).
    int first = 0, end = 0;
    // Rows from `first` up to but not including `end`. If the texture can't tell what changed, all
    // of them are sent. For a 256-wide RGBA texture with rows 10 to 13 changed, a row is 1024
    // bytes, so 4096 bytes are read from offset 10240.
    if (!t->ChangedRowsSince(had, first, end)) first = 0, end = t->height();
    const size_t rowBytes = size_t(t->width()) * (r8 ? 1 : 4);
    if (end > first)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, t->width(), end - first, format, GL_UNSIGNED_BYTE,
                      data + size_t(first) * rowBytes);
    counters_.textureUploadBytes += std::int64_t(size_t(end - first) * rowBytes);
  } else {
    if (data) counters_.textureUploadBytes += std::int64_t(needed);
    // New storage, for a first use, a new size or missing pixels. Sizes are raised to at least 1
    // because a texture of size 0 is incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, std::max(1, t->width()), std::max(1, t->height()), 0,
                 format, GL_UNSIGNED_BYTE, data);
  }
  copy->width = t->width();
  copy->height = t->height();
  return copy->tex;
}

// [SECTION] Drawing state

void GlDevice::ForgetState() {
  // Fills the cache with values no valid request can equal, so the next call of each setter
  // reaches GL whatever the real state is.
  state_ = State{~0u, ~0u, ~0u, ~0u, {-1, -1, -1, -1}, -1, -1, -1, -1};
}

// Like the setters below, it skips a request that matches the cache, so stateChanges counts the
// calls that really reach GL.
void GlDevice::UseProgram(GLuint program) {
  if (state_.program == program) return;
  state_.program = program;
  glUseProgram(program);
  ++counters_.stateChanges;
}

void GlDevice::BindVertexArray(GLuint vao) {
  if (state_.vao == vao) return;
  state_.vao = vao;
  glBindVertexArray(vao);
  ++counters_.stateChanges;
}

void GlDevice::BindTexture(GLuint texture) {
  if (state_.texture == texture) return;
  state_.texture = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
  ++counters_.stateChanges;
}

void GlDevice::BindFramebuffer(GLuint fbo) {
  if (state_.framebuffer == fbo) return;
  state_.framebuffer = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  ++counters_.stateChanges;
}

void GlDevice::SetViewport(int x, int y, int width, int height) {
  int* v = state_.viewport;
  if (v[0] == x && v[1] == y && v[2] == width && v[3] == height) return;
  v[0] = x, v[1] = y, v[2] = width, v[3] = height;
  glViewport(x, y, width, height);
  ++counters_.stateChanges;
}

namespace {
// `known` is 0, 1 or -1 for unknown; as -1 equals neither on nor off, the first request after
// ForgetState takes effect.
void Switch(int& known, bool on, GLenum cap, int& changes) {
  if (known == int(on)) return;
  known = int(on);
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  ++changes;
}
}  // namespace

void GlDevice::SetBlend(bool on) { Switch(state_.blend, on, GL_BLEND, counters_.stateChanges); }
void GlDevice::SetCull(bool on) { Switch(state_.cull, on, GL_CULL_FACE, counters_.stateChanges); }

// Test and write are cached separately. GL writes no depth while the test is off, so writing needs
// both.
void GlDevice::SetDepth(bool test, bool write) {
  Switch(state_.depthTest, test, GL_DEPTH_TEST, counters_.stateChanges);
  if (state_.depthWrite == int(write)) return;
  state_.depthWrite = int(write);
  glDepthMask(write ? GL_TRUE : GL_FALSE);
  ++counters_.stateChanges;
}

void GlDevice::DrawArrays(GLint first, GLsizei count) {
  glDrawArrays(GL_TRIANGLES, first, count);
  ++counters_.drawCalls;
}

// [SECTION] Frame

void GlDevice::BeginFrame(int width, int height) {
  if (!ready_) return;
  counters_ = {};
  // A minimized window may report a size of 0, and attachments of that size would make the
  // framebuffer incomplete.
  EnsureTargets(std::max(1, width), std::max(1, height));
  ForgetState();  // set-up and presenting bind behind the cache's back
  screenCleared_ = false;  // by the first drawing into it
}

// Clears the frame once, just before something is first drawn in it. Returns true when that clear
// also served as the given view's own, so DrawView can skip it; a null view gives the default
// colour and false.
bool GlDevice::ClearScreen(const RenderView* view) {
  if (screenCleared_) return false;
  screenCleared_ = true;
  BindFramebuffer(screenFbo_);
  SetViewport(0, 0, width_, height_);
  // glClear obeys the scissor rectangle, so a leftover one would leave part of the frame
  // uncleared.
  glDisable(GL_SCISSOR_TEST);
  SetDepth(true, true);  // clears write depth only with the mask on
  // In a 1280 x 720 frame, a view of 640 x 720 is not whole: the frame gets the default colour,
  // false is returned, and DrawView clears that half for itself.
  const bool whole = view && view->x <= 0 && view->y <= 0 && view->x + view->width >= width_ &&
                     view->y + view->height >= height_;
  if (whole && view->clear == CameraClearFlags::SolidColor)
    glClearColor(view->background.r, view->background.g, view->background.b, 1);
  else
    glClearColor(0.05f, 0.07f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return whole;
}

// view.target must be a render target, since other textures have no framebuffer of their own and
// would select the window's.
void GlDevice::BindTarget(const RenderView& view) {
  if (view.target) {
    TextureId(view.target);  // creates or resizes its framebuffer
    // The TextureId call has just ensured a copy of this type and device, so no checked cast is
    // needed.
    auto* copy = static_cast<GlTextureCopy*>(view.target->gpu.get());
    BindFramebuffer(copy->fbo);
  } else {
    BindFramebuffer(screenFbo_);
  }
}

void GlDevice::DrawView(const RenderView& view) {
  if (!ready_) return;
  // The first view over the whole screen has its clear done by the frame's.
  const bool cleared = !view.target && ClearScreen(&view);
  BindTarget(view);
  SetViewport(view.x, view.y, view.width, view.height);
  if (!cleared && view.clear != CameraClearFlags::Nothing) {
    // glClear ignores the viewport; without the scissor, a view covering part of the target would
    // wipe the views beside it.
    glScissor(view.x, view.y, view.width, view.height);
    glEnable(GL_SCISSOR_TEST);
    SetDepth(true, true);  // clears write depth only with the mask on
    if (view.clear == CameraClearFlags::SolidColor) {
      glClearColor(view.background.r, view.background.g, view.background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);  // the sky is drawn after the opaque meshes
    }
    glDisable(GL_SCISSOR_TEST);
  }
  const RenderSettings& rs = view.settings;
  SetBlend(false);
  const Matrix4 viewProj = view.projection * view.view;
  const Vector3 sunDir = SunDirection(view);
  const Color sunColor = SunColor(view);

  // Index 0 is the plain mesh program, 1 the textured one. Uniforms last from view to view, so
  // both must be marked stale here; forgetting the materials also picks up colours edited since
  // the last view.
  viewSet_[0] = viewSet_[1] = false;
  material_[0] = material_[1] = nullptr;
  GroupInstances(view.opaque, false, opaqueOrder_, opaqueBatches_);
  GroupInstances(view.transparent, true, blendedOrder_, blendedBatches_);
  // One upload of every draw's matrices for the view, in `order`: each batch's are side by side.
  instances_.resize((view.opaque.size() + view.transparent.size()) * kInstanceFloats);
  float* out = instances_.data();
  auto put = [&](std::span<const DrawItem> items, const std::vector<int>& order) {
    for (int i : order) {
      const Matrix4& model = items[size_t(i)].model;
      // The inverse transpose keeps normals perpendicular to surfaces under uneven scale:
      // stretching x by 2 multiplies a normal's x by 0.5. The shader still has to deal with its
      // length.
      glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
      std::memcpy(out, glm::value_ptr(model), 16 * sizeof(float));
      std::memcpy(out + 16, glm::value_ptr(normal), 9 * sizeof(float));
      out += kInstanceFloats;
    }
  };
  // Opaque matrices first, then transparent ones, as DrawBatches is told through firstInstance.
  // With 3 opaque and 2 transparent draws, 125 floats are stored and the transparent ones start at
  // float 75.
  put(view.opaque, opaqueOrder_);
  put(view.transparent, blendedOrder_);
  if (!instances_.empty()) {
    const size_t bytes = instances_.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The store keeps the largest size needed so far, so views of varying size allocate the same
    // amount.
    instanceVboBytes_ = std::max(instanceVboBytes_, bytes);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceVboBytes_), nullptr, GL_STREAM_DRAW);  // orphans last view's
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());
  }

  SetDepth(true, true);
  SetCull(true);
  DrawBatches(view.opaque, opaqueOrder_, opaqueBatches_, 0, view);
  // The sky after the opaque meshes: at the far plane, it passes the depth test only where
  // nothing was drawn, and blended meshes go over it.
  if (view.clear == CameraClearFlags::Sky) {
    // The sky needs the depth test to stay behind the meshes, but must write no depth of its own.
    SetDepth(true, false);
    SetCull(false);
    UseProgram(sky_.id);
    Matrix4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(sky_.loc[kSkyInvViewProj], 1, GL_FALSE, glm::value_ptr(inv));
    SetVec3(sky_.loc[kSkyCameraPos], view.cameraPosition);
    SetColor3(sky_.loc[kSkyTop], rs.skyTopColor);
    SetColor3(sky_.loc[kSkyHorizon], rs.skyHorizonColor);
    SetColor3(sky_.loc[kSkyBottom], rs.skyBottomColor);
    SetVec3(sky_.loc[kSkySunDir], sunDir);
    SetColor3(sky_.loc[kSkySunColor], sunColor);
    BindVertexArray(emptyVao_);
    DrawArrays(0, 3);
  }

  if (!view.transparent.empty()) {
    SetCull(true);
    SetBlend(true);
    // Blended surfaces are hidden by opaque ones but write no depth, so they don't cut out others
    // drawn after them. They are drawn in list order, so the list must arrive sorted for blending.
    SetDepth(true, false);
    DrawBatches(view.transparent, blendedOrder_, blendedBatches_, int(view.opaque.size()), view);
  }
  DrawEffects(view, viewProj);
}

// Selects the program and, on its first use in a view, sets what stays the same for all its draws.
// A program the view doesn't need costs nothing.
void GlDevice::UseMeshProgram(bool textured, const RenderView& view) {
  Program& p = textured ? meshTextured_ : mesh_;
  UseProgram(p.id);
  bool& set = viewSet_[textured];
  if (set) return;
  set = true;
  const RenderSettings& rs = view.settings;
  const Matrix4 viewProj = view.projection * view.view;
  const Vector3 sunDir = SunDirection(view);
  const Color sunColor = SunColor(view);
  glUniformMatrix4fv(p.loc[kViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
  SetVec3(p.loc[kSunDir], sunDir);
  SetColor3(p.loc[kSunColor], sunColor);
  Color sky = rs.ambientSkyColor, ground = rs.ambientGroundColor;
  float k = rs.ambientIntensity;
  // Intensity is multiplied in here, so the shader receives finished ambient colours.
  glUniform3f(p.loc[kAmbientSky], sky.r * k, sky.g * k, sky.b * k);
  glUniform3f(p.loc[kAmbientGround], ground.r * k, ground.g * k, ground.b * k);
  SetVec3(p.loc[kCameraPos], view.cameraPosition);
  SetColor3(p.loc[kFogColor], rs.fogColor);
  // Start distance, end distance and an on/off flag travel in one vector.
  glUniform3f(p.loc[kFog], rs.fogStartDistance, rs.fogEndDistance, rs.fog ? 1.0f : 0.0f);
  SetColor3(p.loc[kSkyReflect], rs.skyHorizonColor);
}

// Draws each batch with one instanced call. `firstInstance` is where this list's matrices begin in
// the shared buffer. Mesh and material are dereferenced, so neither may be null.
void GlDevice::DrawBatches(std::span<const DrawItem> items, const std::vector<int>& order,
                           const std::vector<InstanceBatch>& batches, int firstInstance, const RenderView& view) {
  for (const InstanceBatch& b : batches) {
    const int instance = firstInstance + b.start;  // the matrices are stored in `order`
    // The leader stands for its whole batch: mesh, range and material are equal throughout.
    const DrawItem& item = items[size_t(order[size_t(b.start)])];
    const Material& m = *item.material;
    const Texture* t = m.texture.get();
    const bool textured = t != nullptr;
    UseMeshProgram(textured, view);
    // Remembered per program, since each holds its own uniforms. The plain program binds no
    // texture, so after switching back to an unchanged textured material its texture is still
    // bound.
    if (material_[textured] != &m) {
      material_[textured] = &m;
      const Program& p = textured ? meshTextured_ : mesh_;
      glUniform4f(p.loc[kColor], m.color.r, m.color.g, m.color.b, m.color.a);
      glUniform1f(p.loc[kGloss], Clamp01(m.glossiness));
      glUniform1f(p.loc[kUnlit], m.unlit ? 1.0f : 0.0f);
      if (textured) {
        glUniform1f(p.loc[kTextureFlip], t->isRenderTarget() ? 1.0f : 0.0f);
        glUniform4f(p.loc[kTextureST], m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        BindTexture(TextureId(t));
      }
    }
    // Must come before the pointers below, which are recorded in the bound vertex array. It may
    // also bind the mesh's own buffer, so the instance buffer is bound after it.
    BindMesh(*item.mesh);
    // Point the vertex array's instance attributes at this batch's matrices.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // This draw call has no argument for a first instance, so the offset goes into the pointers.
    // Instance 12 starts at byte 12 * 25 * 4 = 1200, and its normal matrix 64 bytes later at 1264.
    const size_t base = size_t(instance) * kInstanceFloats * sizeof(float);
    constexpr GLsizei stride = kInstanceFloats * sizeof(float);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kModelAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(kNormalMatrixAttribute + c, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
    glDrawArraysInstanced(GL_TRIANGLES, item.first, item.count, b.count);
    ++counters_.drawCalls;
  }
}

// `width` and `height` are the size of the UI's coordinate space, passed to the shader; the
// viewport still covers the whole frame, so the two may differ.
void GlDevice::Draw2D(const DrawList2D& list, int width, int height) {
  if (!ready_ || list.indices.empty()) return;
  ClearScreen(nullptr);
  BindFramebuffer(screenFbo_);
  SetViewport(0, 0, width_, height_);
  SetDepth(false, false);
  SetCull(false);
  SetBlend(true);
  UseProgram(ui_.id);
  glUniform2f(ui_.loc[kUiScreen], float(std::max(1, width)), float(std::max(1, height)));
  BindVertexArray(uiVao_);
  // Untextured triangles are marked (shape + 3) so they can share a run bound to any texture.
  uiVertices_.assign(list.vertices.begin(), list.vertices.end());
  // Works on a copy, as the list is const. Marking is per vertex, so textured and untextured
  // commands must not share vertices.
  for (const DrawCommand2D& c : list.commands) {
    if (c.texture) continue;
    for (std::uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount && i < list.indices.size(); ++i) {
      std::uint32_t v = list.indices[i];
      // The limit keeps a vertex used by several triangles from being marked twice: shape 1
      // becomes 4, and the next index that reaches it leaves it alone. Indices out of range are
      // skipped.
      if (v < uiVertices_.size() && uiVertices_[v].shape < 2.5f) uiVertices_[v].shape += 3;
    }
  }
  MergeUiRuns(list, uiRuns_);
  size_t vbytes = uiVertices_.size() * sizeof(Vertex2D), ibytes = list.indices.size() * sizeof(std::uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // A fresh store each frame (orphaning), so the driver never waits for the last frame's draw.
  uiVboBytes_ = std::max(uiVboBytes_, vbytes);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), uiVertices_.data());
  uiEboBytes_ = std::max(uiEboBytes_, ibytes);
  // The index buffer binding belongs to the vertex array, so this reaches `uiEbo_` because
  // `uiVao_` was bound above.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(uiEboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), list.indices.data());
  for (const UiRun& c : uiRuns_) {
    BindTexture(TextureId(c.texture));
    // The last argument is a byte offset into the index buffer: a run starting at index 6 begins
    // at byte 24.
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(std::uint32_t)));
    ++counters_.drawCalls;
  }
}

// Brings the finished frame into the window's back buffer; swapping is left to the caller. Before
// the first BeginFrame the width is 0 and there is nothing to show.
void GlDevice::Present(int windowWidth, int windowHeight) {
  if (!ready_ || width_ == 0) return;
  ClearScreen(nullptr);  // a frame that drew nothing shows the clear colour
  if (direct_) return;  // drawn in the back buffer
  if (msaaFbo_ != resolveFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A multisampled blit can't scale, so samples are resolved at the frame's own size first, and
    // the second blit fits the result to the window.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                    windowWidth == width_ && windowHeight == height_ ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads the back buffer, whose contents are undefined after a swap, so call it between Present and
// the swap. Rows come bottom first, as GL's origin is the lower left corner.
bool GlDevice::ReadWindow(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!ready_ || windowWidth_ <= 0 || windowHeight_ <= 0) return false;
  width = windowWidth_;
  height = windowHeight_;
  rgba.resize(size_t(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  state_.framebuffer = ~0u;  // the draw binding changed with it
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque; UI blending leaves alpha behind
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
