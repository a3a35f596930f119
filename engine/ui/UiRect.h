#pragma once
// A rectangle of the UI on its object, laid out inside its parent's rectangle like a
// phone game's rect transform: anchors (fractions of the parent), a pivot (fraction of
// itself), a size delta and an anchored position, in canvas units.
//
//   size             = (anchorMax - anchorMin) * parentSize + sizeDelta
//   localPosition.xy = the anchors' reference point (by the pivot) + anchoredPosition
//
// The object's Transform is the truth for placement: UI objects live in screen space,
// so transform()->position() is the pivot in screen pixels (origin bottom left) and game
// code may move a widget there directly; the next layout keeps that position.
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

class Graphic;
class PointerHandler;
class Selectable;
class Slider;
class CanvasGroup;
class Modal;
class Canvas;

class UiRect final : public Component {
 public:
  // [SECTION] Placement fields (the layout's inputs, with the parent's rectangle and the
  // transform's local position). A setter that changes one counts it in PlacementChanges.
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetAnchors(Vector2 min, Vector2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    anchorMin_ = min;
    anchorMax_ = max;
    ++placementChanges_;
  }
  void SetPivot(Vector2 p) {
    if (p == pivot_) return;
    pivot_ = p;
    ++placementChanges_;
  }
  void SetSizeDelta(Vector2 s) {
    if (s == sizeDelta_) return;
    sizeDelta_ = s;
    ++placementChanges_;
  }
  // Counts every change of any rectangle's placement fields in the process: while it
  // stays, a layout need not look at the fields again.
  static std::uint64_t PlacementChanges() { return placementChanges_; }

  // [SECTION] Placement helpers
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 p);
  // Fills the parent with the given margins (left/bottom and right/top, canvas units).
  void Stretch(Vector2 offsetMin = {0, 0}, Vector2 offsetMax = {0, 0});
  // Anchored at one point of the parent (and pivoted there), with a fixed size.
  void Place(Vector2 anchor, Vector2 size, Vector2 position = {0, 0});
  // Keeps the anchors; sets the size the rectangle has in its current parent.
  void SetSize(Vector2 size);

  // [SECTION] Results of the last layout
  const Rect& rect() const { return rect_; }  // local, relative to the pivot
  Vector2 size() const { return {rect_.width, rect_.height}; }
  // Corners in screen pixels: bottom left, top left, top right, bottom right.
  void GetWorldCorners(Vector3 out[4]) const;
  Rect screenRect() const;  // the pixel box around the corners
  Vector2 LocalToScreen(Vector2 local) const;
  Vector2 ScreenToLocal(Vector2 screen) const;  // relative to the pivot
  bool ContainsScreenPoint(Vector2 screen) const;

  // What the UI found on the object (kept by those components).
  Graphic* graphic() const { return graphic_; }
  PointerHandler* handler() const { return handler_; }

 protected:
  // A rectangle that comes or goes changes the laid-out tree.
  void OnEnable() override;
  void OnDisable() override;
  // A rectangle that goes (enabled or not) leaves the UI's kept walk.
  void OnDestroy() override;

 private:
  friend class UiSystem;
  friend class Graphic;
  friend class PointerHandler;
  friend class CanvasGroup;
  friend class Modal;
  friend class Canvas;
  // Lays the rectangle out in the parent's rect (local to the parent's pivot).
  void Layout(const Rect& parent);
  // Whether laying it out again in the same parent rectangle, with the same anchors, pivot
  // and size delta, would leave everything as it is: the transform's position, read back
  // as an anchored position and added to the same reference point, comes out the same.
  bool Settled() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  static inline std::uint64_t placementChanges_ = 0;
  Rect rect_{-50, -50, 100, 100};
  Vector2 reference_{0, 0};  // anchors' reference point in the parent, last layout
  Vector2 pending_{0, 0};       // an anchored position set before the first layout
  Vector2 pendingLocal_{0, 0};  // the local position it gave the transform then
  bool hasPending_ = false;
  bool PendingHolds() const;
  bool laidOut_ = false;
  Graphic* graphic_ = nullptr;
  PointerHandler* handler_ = nullptr;
  // handler_ as the widget kinds the layout treats apart (found once, when it is set).
  Selectable* selectable_ = nullptr;
  Slider* slider_ = nullptr;
  void SetHandler(PointerHandler* h);
  CanvasGroup* group_ = nullptr;
  Modal* modal_ = nullptr;
  Canvas* canvas_ = nullptr;
};

// Finds or adds the object's rectangle.
UiRect* GetOrAddRect(GameObject* object);

}  // namespace engine
