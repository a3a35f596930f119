#pragma once
// The UI's engine system (an event system in phone-game terms). Every frame, in the input
// phase (after the input system), it lays out the canvases and routes the frame's pointer
// events: the topmost graphic that takes pointers under a press decides who gets it (the
// nearest button, slider or pointer area on it or above it); a shown modal panel keeps
// everything outside it from being reached. When a device draws, the render phase lays
// out what the frame's game code left and draws the canvases over the 3D view (canvases
// by sorting order, then each hierarchy depth first: parents under their children,
// siblings in order), and the next frame routes its pointer events on that layout, the
// one on screen, unless the UI changed since (a part enabled, disabled or destroyed, a
// canvas added or removed, the screen resized): one layout per drawn frame. Headless, the
// input phase lays out every frame. A layout redoes only the nodes whose inputs changed
// since the one before (see Layout in the source).
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Canvas;
class UiRect;
class Graphic;
class Modal;
class CanvasGroup;

// What a graphic's Fill writes into.
struct UiDrawContext {
  DrawList2D* list = nullptr;
  Matrix4 matrix{1.0f};    // the graphic's local units (relative to its pivot) to screen pixels
  float pixelScale = 1;    // screen pixels per local unit
  Color tint = Color::White();  // state tint and canvas-group alpha, multiplied into colours

  Vector2 ToScreen(Vector2 local) const { return Vector2(matrix * Vector4(local, 0, 1)); }
  std::uint32_t Pack(Color c) const;
};

class UiSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Ui;
  UiSystem();
  ~UiSystem() override;
  // The current engine's UI, added on first use.
  static UiSystem& Get() { return CurrentSystem<UiSystem>(); }
  // The current engine's UI if it has one.
  static UiSystem* Find() { return FindCurrentSystem<UiSystem>(); }

  void Add(Canvas* c);
  void Remove(Canvas* c);
  // The UI changed (a part enabled, disabled or destroyed, a canvas added or removed):
  // the next layout walks the objects afresh.
  void MarkDirty() {
    dirty_ = true;
    treeChanged_ = true;
  }

  // Lays out every canvas now (the frame does it once on its own).
  void Layout();
  // Layouts done so far (for tests and statistics).
  long layoutCount() const { return layoutCount_; }
  // The topmost rectangle whose graphic takes pointers at the point, or null.
  UiRect* Raycast(Vector2 screen);
  // The widget a press at the point would reach now (modal panels applied), or null.
  PointerHandler* HandlerAt(Vector2 screen);
  // Routes one pointer event at once (the frame routes Input::PointerEvents()).
  void Route(const PointerEvent& e);

  void BeginFrame() override;
  void Render() override;
  // A frame that drew no layout (headless) leaves the next one to lay out afresh; objects
  // freed at the end of the frame have marked the UI dirty on their way out.
  void EndFrame() override;

  float dragThreshold = 10;  // pixels a press moves before it becomes a drag
  const DrawList2D& drawList() const { return drawList_; }
  int widgetCount() const { return int(nodes_.size()); }

 private:
  struct Node {
    UiRect* rect;
    Graphic* graphic;
    PointerHandler* handler;  // nearest on the object or above it
    Modal* modal;             // innermost modal panel it lies in
    float alpha;
    bool blocks;
    bool interactable;
    float drawScale;         // pressed widgets shrink their subtree when drawn
    Vector2 drawPivot;
    const Selectable* tintBy;  // the selectable whose state tints this graphic
    // 2D inverse of the local-to-screen mapping, for hit tests.
    float ia, ib, ic, id, itx, ity;
  };
  // What a node passes down to its subtree.
  struct Inherited {
    PointerHandler* handler = nullptr;
    Modal* modal = nullptr;
    float alpha = 1.0f;
    bool blocks = true;
    bool interactable = true;
    float drawScale = 1.0f;
    Vector2 drawPivot{0, 0};
  };
  struct PointerState {
    int pointerId = 0;
    bool down = false;
    bool dragging = false;
    Ref<PointerHandler> press;
    Ref<PointerHandler> drag;
    Vector2 pressPosition{0, 0};
    Vector2 lastPosition{0, 0};
  };

  // One object of the walk, as found on the objects' trees (the walk is kept) or in the
  // kept walk, with what its rectangle was laid out from the last time.
  struct Entry {
    Transform* transform;
    UiRect* rect;  // null: skipped as inactive or destroyed
    int end;       // one past the subtree's last entry
    int node;      // its node in nodes_
    // The parts the walk found live on the object (each marks the UI dirty when it comes
    // or goes, so they hold while the walk is kept).
    Graphic* graphic;
    PointerHandler* handler;
    Modal* modal;
    CanvasGroup* group;
    // The inputs of the rectangle's last layout (a root canvas: its own rectangle).
    Rect parentRect;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta;
    Vector3 localPosition;
    bool settled;  // laying it out again from the same inputs changes nothing
  };
  bool TreeUnchanged();
  bool ChildrenUnchanged() const;
  void Visit(Transform* t, const Rect& parentRect, const Inherited& inherited, const Selectable* carry, int depth);
  void VisitKept(int index, const Rect& parentRect, const Inherited& inherited, const Selectable* carry, int depth,
                 bool layOut);
  void LayOutRect(Entry& e, const Rect& parentRect, bool fresh);
  void WriteNode(Entry& e, const Inherited& inherited, const Selectable*& carry, bool fresh, Inherited& down);
  void RefreshNodes();
  int RaycastIndex(Vector2 screen);
  bool Reachable(int index) const;
  PointerState& State(int pointerId);
  void Draw();

  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sorted_;
  std::vector<Node> nodes_;
  std::vector<Modal*> modals_;  // shown modal panels in drawing order
  std::vector<PointerState> pointers_;
  DrawList2D drawList_;
  std::vector<Canvas*> roots_;       // canvases laid out, in order (not those below another)
  std::vector<Canvas*> builtRoots_;  // roots_ of the kept walk
  std::vector<Entry> entries_;       // the kept walk
  std::vector<int> skipped_;         // its entries skipped as inactive or destroyed
  std::vector<int> unwatched_;       // its entries whose rectangle was switched off
  // A rectangle of the kept walk whose anchors' reference point is not 0, as the last
  // layout left it.
  struct Drifting {
    Transform* transform;
    Vector2 reference;
    int index;  // its entry
  };
  std::vector<Drifting> drifting_;
  std::uint64_t placementChanges_ = 0;  // UiRect::PlacementChanges() of the last walk
  bool hasSliders_ = false;          // the kept walk has a live slider
  bool nodesStale_ = false;          // the nodes were not written by the last layout
  std::uint64_t treeVersion_ = 0;    // Transform::ChildrenVersion() of the kept walk
  bool treeChanged_ = true;
  bool dirty_ = true;
  bool laidOutForDraw_ = false;  // this frame's render phase laid out
  int layoutWidth_ = 0, layoutHeight_ = 0;  // the screen of the last layout
  long layoutCount_ = 0;
};

}  // namespace engine
