/*
 * Works out where a rectangle sits in its parent, maps points between its local space and screen
 * pixels, and picks a canvas's scale. Placement setters store inputs; Layout turns them and the
 * parent's rectangle into rect_ and reference_, and from then on the anchored position is the
 * transform's local position minus reference_. Canvases, groups and modals write themselves into
 * their object's rectangle on enable and take themselves out on disable; UiSystem's walk picks up
 * groups and modals from there.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace engine {

UiRect* GetOrAddRect(GameObject* object) {
  if (UiRect* r = object->GetComponent<UiRect>()) return r;
  return object->AddComponent<UiRect>();
}

// Null clears all three, since dynamic_cast of a null pointer gives null.
void UiRect::SetHandler(PointerHandler* h) {
  handler_ = h;
  selectable_ = dynamic_cast<Selectable*>(h);
  slider_ = dynamic_cast<Slider*>(h);
}

// [SECTION] Placement

bool UiRect::PendingHolds() const {
  // A wish kept for the first layout holds until game code moves the transform itself.
  Vector3 local = transform()->localPosition();
  return !laidOut_ && hasPending_ && local.x == pendingLocal_.x && local.y == pendingLocal_.y;
}

Vector2 UiRect::anchoredPosition() const {
  if (PendingHolds()) return pending_;
  Vector3 local = transform()->localPosition();
  return Vector2(local.x, local.y) - reference_;
}

void UiRect::SetAnchoredPosition(Vector2 p) {
  Vector3 local = transform()->localPosition();
  if (!laidOut_) {
    // The anchors' reference point is known after the first layout; keep the wish till then.
    pending_ = p;
    hasPending_ = true;
  }
  // Until the first layout reference_ is zero and the transform gets p itself. With p (10, 20) and
  // a first reference of (-100, 50), Layout then moves it to (-90, 70).
  Vector2 next = reference_ + p;
  pendingLocal_ = next;
  transform()->SetLocalPosition({next.x, next.y, local.z});
}

// Margins (10, 20) and (30, 40) give a size delta of (-40, -60) and an anchored position of (-10,
// -10).
void UiRect::Stretch(Vector2 offsetMin, Vector2 offsetMax) {
  SetAnchors({0, 0}, {1, 1});
  SetPivot({0.5f, 0.5f});
  SetSizeDelta(-(offsetMin + offsetMax));
  // The centre moves by half the difference of opposite margins.
  SetAnchoredPosition((offsetMin - offsetMax) * 0.5f);
}

void UiRect::Place(Vector2 anchor, Vector2 size, Vector2 position) {
  SetAnchors(anchor, anchor);
  SetPivot(anchor);
  SetSizeDelta(size);
  SetAnchoredPosition(position);
}

// Solves Layout's size formula for the size delta: width 300 in a 400 wide parent with anchors 0
// and 1 stores -100. Without a parent rectangle the delta is the size itself. The parent's size is
// that of its last layout.
void UiRect::SetSize(Vector2 size) {
  Vector2 parentSize{0, 0};
  if (Transform* p = transform()->parent())
    if (UiRect* pr = p->gameObject()->GetComponent<UiRect>()) parentSize = pr->size();
  SetSizeDelta(size - (anchorMax_ - anchorMin_) * parentSize);
}

void UiRect::Layout(const Rect& parent) {
  Vector2 pmin{parent.x, parent.y}, psize{parent.width, parent.height};
  Vector2 amin = pmin + anchorMin_ * psize, amax = pmin + anchorMax_ * psize;
  // Margins wider than the parent end at zero, not at a negative size: 100 - 120 gives 0.
  Vector2 size = glm::max(amax - amin + sizeDelta_, Vector2(0, 0));
  Vector2 reference = amin + (amax - amin) * pivot_;
  Vector3 local = transform()->localPosition();
  Vector2 anchored;
  // reference_ still holds the previous layout's value here, so the widget keeps its distance from
  // the anchors: local 210 with the reference going from 200 to 300 becomes 310.
  if (laidOut_) {
    // The transform is the truth: a widget moved by game code stays where it was put.
    anchored = Vector2(local.x, local.y) - reference_;
  } else if (PendingHolds()) {
    anchored = pending_;
  } else if (local.x == 0 && local.y == 0) {
    anchored = {0, 0};  // a new rectangle sits at its anchors
  } else {
    anchored = Vector2(local.x, local.y) - reference;  // placed before its first layout: stays
  }
  hasPending_ = false;
  Vector2 next = reference + anchored;
  if (next.x != local.x || next.y != local.y) transform()->SetLocalPosition({next.x, next.y, local.z});
  reference_ = reference;
  laidOut_ = true;
  // The pivot is the local origin: pivot (0, 1) and size (100, 50) give {0, -50, 100, 50}.
  rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

bool UiRect::Settled() const {
  // The sums of Layout: (position - reference) + reference, which float rounding need not
  // bring back to the position.
  Vector3 local = transform()->localPosition();
  Vector2 anchored = Vector2(local.x, local.y) - reference_;
  Vector2 next = reference_ + anchored;
  return laidOut_ && next.x == local.x && next.y == local.y;
}

// [SECTION] Results

Vector2 UiRect::LocalToScreen(Vector2 local) const {
  return Vector2(transform()->localToWorldMatrix() * Vector4(local, 0, 1));
}

Vector2 UiRect::ScreenToLocal(Vector2 screen) const {
  // glm indexes the column first, so m[3] is the translation and m[1][0] is what local y adds to
  // screen x.
  const Matrix4& m = transform()->localToWorldMatrix();
  // The 2D part of the mapping (UI lies flat in the screen plane).
  float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  float det = a * d - b * c;
  // A mapping flattened by a zero scale has no inverse; the pivot is returned instead of dividing
  // by zero.
  if (std::abs(det) < 1e-12f) return {0, 0};
  float x = screen.x - m[3][0], y = screen.y - m[3][1];
  return {(d * x - b * y) / det, (-c * x + a * y) / det};
}

bool UiRect::ContainsScreenPoint(Vector2 screen) const { return rect_.Contains(ScreenToLocal(screen)); }

void UiRect::GetWorldCorners(Vector3 out[4]) const {
  const Matrix4& m = transform()->localToWorldMatrix();
  const Rect& r = rect_;
  Vector2 corners[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vector3(m * Vector4(corners[i], 0, 1));
}

Rect UiRect::screenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  // Under rotation any corner may be the outermost, so all four are compared.
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// [SECTION] Canvas, groups, modals

Vector2 Canvas::ResolvedReference(int w, int h) const {
  if (referenceResolution.x > 0 && referenceResolution.y > 0) return referenceResolution;
  return h > w ? Vector2(1080, 1920) : Vector2(1920, 1080);
}

float Canvas::ComputeScale(int w, int h) const {
  // The floor matters because UiSystem::Layout divides the screen size by this scale.
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return std::max(1e-4f, scaleFactor);
  Vector2 ref = ResolvedReference(w, h);
  // Blending logarithms weighs doubling and halving equally: 3840x1080 against 1920x1080 gives lw
  // 1 and lh 0, so a match of 0.5 scales by about 1.41, 0 by 2 and 1 by 1.
  float lw = std::log2(std::max(1, w) / ref.x), lh = std::log2(std::max(1, h) / ref.y);
  float m = Clamp01(matchWidthOrHeight);
  return std::exp2(lw + (lh - lw) * m);
}

// Any new input of ComputeScale must join ScaleInputs too, or a change to it would leave the old
// scale in use.
float Canvas::LayoutScale(int w, int h) {
  const ScaleInputs now{w, h, scaleMode, referenceResolution, matchWidthOrHeight, scaleFactor};
  if (!(now == scaledFrom_)) {
    scaledFrom_ = now;
    computedScale_ = ComputeScale(w, h);
  }
  return computedScale_;
}

void UiRect::OnEnable() {
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}
void UiRect::OnDisable() {
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}
// A rectangle already switched off can still have an entry in UiSystem's walk, which holds a raw
// pointer to it.
void UiRect::OnDestroy() {
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

void Canvas::OnEnable() {
  UiRect* r = GetOrAddRect(gameObject());
  r->canvas_ = this;
  UiSystem::Get().Add(this);
}
void Canvas::OnDisable() {
  // Clears the slot only if it is still this canvas's, so another that has since taken it stays
  // registered.
  if (UiRect* r = GetComponent<UiRect>(); r && r->canvas_ == this) r->canvas_ = nullptr;
  if (UiSystem* ui = UiSystem::Find()) ui->Remove(this);
}

// Nested groups multiply: alpha 0.5 inside 0.5 draws at 0.25.
void CanvasGroup::OnEnable() {
  GetOrAddRect(gameObject())->group_ = this;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}
void CanvasGroup::OnDisable() {
  if (UiRect* r = GetComponent<UiRect>(); r && r->group_ == this) r->group_ = nullptr;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

// While modals are in the walk, UiSystem::Reachable lets pointers through only to widgets whose
// nearest modal is the last one visited.
void Modal::OnEnable() {
  GetOrAddRect(gameObject())->modal_ = this;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}
void Modal::OnDisable() {
  if (UiRect* r = GetComponent<UiRect>(); r && r->modal_ == this) r->modal_ = nullptr;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

}  // namespace engine
