#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

std::uint32_t UiDrawContext::Pack(Color c) const {
  return PackColor({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
}

UiSystem::UiSystem() { nodes_.reserve(256); }

UiSystem::~UiSystem() = default;

void UiSystem::Add(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
  MarkDirty();
}

void UiSystem::Remove(Canvas* c) {
  std::erase(canvases_, c);
  MarkDirty();
}

// [SECTION] Layout: walks every canvas, lays out each rectangle in its parent's and
// flattens the tree into drawing order (hit tests walk it backwards).
//
// The walk keeps what it found (each object's rectangle and live parts, where each
// subtree ends, its node) in visiting order. While no part of the trees can have changed
// (no rectangle, graphic, widget, group, modal or canvas enabled, disabled or destroyed,
// no transform given a new parent or a new place among its siblings, no object skipped
// as inactive become active, no object whose rectangle is switched off become inactive),
// the next layout walks that list instead of the objects' children and component lists,
// and writes the nodes in place: the same objects in the same order.
//
// A rectangle's layout reads its parent's rectangle, its own placement fields and its
// transform's local position, and writes its rectangle and (when the anchors' reference
// point moved) that position. Each entry keeps those inputs; a kept walk lays out again
// only the rectangles whose inputs differ, or which the last layout left where a new
// one would still move them (UiRect::Settled: float sums need not come back exactly).
// While no placement field changed anywhere (UiRect::PlacementChanges), no root canvas's
// rectangle changed and no slider moves its fill, no rectangle is even compared: only the
// transforms of rectangles whose reference point is not 0 (for those, a position game
// code set may come out of the sums differently) are looked at. The nodes, which only
// hit tests and drawing read, are then written when one of those first needs them.

bool UiSystem::TreeUnchanged() {
  if (treeChanged_ || builtRoots_ != roots_) return false;
  // Transforms' children change all over the world (bullets come and go): the walk still
  // holds while those of the objects it visited are the ones it found, in order. A
  // transform freed and its place taken by a new one with the same address is no hole:
  // a visited object's rectangle marks the UI dirty when it is destroyed, and a skipped
  // object's place is looked at below.
  if (treeVersion_ != Transform::ChildrenVersion()) {
    if (!ChildrenUnchanged()) return false;
    treeVersion_ = Transform::ChildrenVersion();
  }
  for (int index : skipped_) {
    const GameObject* o = entries_[size_t(index)].transform->gameObject();
    if (o->activeInHierarchy() && !o->IsDestroying()) return false;
  }
  // A rectangle that is switched on marks the UI dirty when its object goes inactive; one
  // that is switched off does not.
  for (int index : unwatched_) {
    const GameObject* o = entries_[size_t(index)].transform->gameObject();
    if (!o->activeInHierarchy() || o->IsDestroying()) return false;
  }
  return true;
}

bool UiSystem::ChildrenUnchanged() const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.rect) continue;  // skipped: its children were not visited
    int child = int(i) + 1;
    for (const Transform* c : e.transform->children()) {
      if (child >= e.end || entries_[size_t(child)].transform != c) return false;
      child = entries_[size_t(child)].end;
    }
    if (child != e.end) return false;
  }
  return true;
}

void UiSystem::Layout() {
  dirty_ = false;
  ++layoutCount_;
  sorted_.assign(canvases_.begin(), canvases_.end());
  // Instance ids make the order total, so a plain sort (which needs no scratch buffer,
  // unlike stable_sort) gives the same result without allocating every frame.
  std::sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->GetInstanceID() < b->GetInstanceID();
  });
  roots_.clear();
  for (Canvas* c : sorted_) {
    Transform* t = c->transform();
    // A canvas below another one is laid out by that one.
    if (t->parent() && t->parent()->gameObject()->GetComponentInParent<Canvas>()) continue;
    roots_.push_back(c);
  }
  const bool walkKept = TreeUnchanged();
  if (!walkKept) {
    treeChanged_ = false;  // a rectangle the walk adds marks it again
    treeVersion_ = Transform::ChildrenVersion();
    builtRoots_ = roots_;
    entries_.clear();
    skipped_.clear();
    unwatched_.clear();
    nodes_.clear();
    modals_.clear();
    hasSliders_ = false;
  }
  const RenderSystem& rs = RenderSystem::Get();
  const int w = rs.screenWidth(), h = rs.screenHeight();
  layoutWidth_ = w;
  layoutHeight_ = h;

  // The root canvases fill the screen (each lays out its own subtree alone, so they are
  // placed first).
  bool rootsChanged = false;
  int next = 0;  // the kept walk's entry of the next root
  for (Canvas* c : roots_) {
    Transform* t = c->transform();
    float s = c->LayoutScale(w, h);
    c->scale_ = s;
    Vector3 centre{w * 0.5f, h * 0.5f, 0};
    if (t->position() != centre) t->SetPosition(centre);
    if (t->localScale() != Vector3(s, s, 1)) t->SetLocalScale({s, s, 1});
    if (t->localRotation() != QuaternionIdentity()) t->SetLocalRotation(QuaternionIdentity());
    UiRect* r = walkKept ? entries_[size_t(next)].rect : GetOrAddRect(c->gameObject());
    Vector2 size{w / s, h / s};
    r->anchorMin_ = r->anchorMax_ = r->pivot_ = {0.5f, 0.5f};
    r->sizeDelta_ = size;
    r->rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    r->reference_ = {0, 0};
    r->laidOut_ = true;
    if (walkKept) {
      Entry& e = entries_[size_t(next)];
      rootsChanged = rootsChanged || r->rect_ != e.parentRect;
      next = e.end;
    }
  }

  if (walkKept && !rootsChanged && !hasSliders_ && UiRect::PlacementChanges() == placementChanges_) {
    // UiRect::Settled from what the walk kept: the rectangle's reference point is the
    // same, as nothing it is laid out from changed.
    for (const Drifting& d : drifting_) {
      const Vector3 local = d.transform->localPosition();
      const Vector2 anchored = Vector2(local.x, local.y) - d.reference;
      const Vector2 next = d.reference + anchored;
      if (next.x != local.x || next.y != local.y) {
        Entry& e = entries_[size_t(d.index)];
        e.rect->Layout(e.parentRect);
      }
    }
    nodesStale_ = true;
    return;
  }
  // Changes the walk itself makes (a slider's fill) are looked at again next time.
  placementChanges_ = UiRect::PlacementChanges();
  drifting_.clear();
  nodesStale_ = false;
  next = 0;
  for (Canvas* c : roots_) {
    UiRect* r = walkKept ? entries_[size_t(next)].rect : c->GetComponent<UiRect>();
    if (walkKept) {
      VisitKept(next, r->rect_, Inherited{}, nullptr, 0, true);
    } else {
      next = int(entries_.size());
      Visit(c->transform(), r->rect_, Inherited{}, nullptr, 0);
    }
    entries_[size_t(next)].parentRect = r->rect_;
    next = entries_[size_t(next)].end;
  }
}

void UiSystem::Visit(Transform* t, const Rect& parentRect, const Inherited& inherited, const Selectable* carry, int depth) {
  GameObject* o = t->gameObject();
  const int index = int(entries_.size());
  entries_.push_back({t, nullptr, index + 1, -1});
  if (!o->activeInHierarchy() || o->IsDestroying()) {
    skipped_.push_back(index);
    return;
  }
  UiRect* r = GetOrAddRect(o);
  if (!r->isActiveAndEnabled()) unwatched_.push_back(index);
  Inherited down;
  {
    Entry& e = entries_[size_t(index)];
    e.rect = r;
    e.graphic = r->graphic_ && r->graphic_->isActiveAndEnabled() ? r->graphic_ : nullptr;
    e.handler = r->handler_ && r->handler_->isActiveAndEnabled() ? r->handler_ : nullptr;
    e.modal = r->modal_ && r->modal_->isActiveAndEnabled() ? r->modal_ : nullptr;
    e.group = r->group_ && r->group_->isActiveAndEnabled() ? r->group_ : nullptr;
    if (e.handler && e.handler == r->slider_) hasSliders_ = true;
    if (depth > 0) LayOutRect(e, parentRect, true);
    WriteNode(e, inherited, carry, true, down);
  }
  const Rect own = r->rect_;
  for (Transform* child : t->children()) Visit(child, own, down, carry, depth + 1);
  entries_[size_t(index)].end = int(entries_.size());
}

void UiSystem::VisitKept(int index, const Rect& parentRect, const Inherited& inherited, const Selectable* carry,
                         int depth, bool layOut) {
  Entry& e = entries_[size_t(index)];
  // Objects skipped when the walk was kept are still inactive (TreeUnchanged).
  if (!e.rect) return;
  if (layOut && depth > 0) LayOutRect(e, parentRect, false);
  Inherited down;
  WriteNode(e, inherited, carry, false, down);
  const Rect own = e.rect->rect_;
  for (int child = index + 1; child < e.end; child = entries_[size_t(child)].end)
    VisitKept(child, own, down, carry, depth + 1, layOut);
}

void UiSystem::RefreshNodes() {
  nodesStale_ = false;
  int next = 0;
  for (size_t i = 0; i < roots_.size(); ++i) {
    VisitKept(next, entries_[size_t(next)].rect->rect_, Inherited{}, nullptr, 0, false);
    next = entries_[size_t(next)].end;
  }
}

// Lays the rectangle out unless nothing it reads changed since the last time (always
// when fresh, for a new walk).
void UiSystem::LayOutRect(Entry& e, const Rect& parentRect, bool fresh) {
  UiRect* r = e.rect;
  const Vector3 position = e.transform->localPosition();
  if (fresh || !e.settled || position != e.localPosition || parentRect != e.parentRect ||
      r->anchorMin_ != e.anchorMin || r->anchorMax_ != e.anchorMax || r->pivot_ != e.pivot ||
      r->sizeDelta_ != e.sizeDelta) {
    r->Layout(parentRect);
    e.parentRect = parentRect;
    e.anchorMin = r->anchorMin_;
    e.anchorMax = r->anchorMax_;
    e.pivot = r->pivot_;
    e.sizeDelta = r->sizeDelta_;
    e.localPosition = e.transform->localPosition();
    e.settled = r->Settled();
  }
  if (r->reference_.x != 0 || r->reference_.y != 0)
    drifting_.push_back({e.transform, r->reference_, int(&e - entries_.data())});
}

// Writes the entry's node (what it draws and what takes its pointers, as inherited from
// above, and the inverse of its mapping to the screen); `down` is what its subtree inherits.
void UiSystem::WriteNode(Entry& e, const Inherited& inherited, const Selectable*& carry, bool fresh, Inherited& down) {
  UiRect* r = e.rect;
  // The node is written where it stays (a node built aside and copied in costs more than
  // the rest of the visit); what the children inherit is kept apart.
  down = inherited;
  Graphic* graphic = e.graphic;
  if (e.handler) down.handler = e.handler;
  if (e.modal) {
    down.modal = e.modal;
    if (fresh) modals_.push_back(e.modal);
  }
  if (CanvasGroup* g = e.group) {
    down.alpha *= Clamp01(g->alpha);
    down.blocks = down.blocks && g->blocksRaycasts;
    down.interactable = down.interactable && g->interactable;
  }
  const Selectable* tintBy = nullptr;
  if (carry && graphic && carry->targetGraphic.Get() == graphic) tintBy = carry;
  Selectable* sel = r->selectable_;
  if (sel && down.handler == sel) {
    if (Slider* slider = r->slider_) slider->UpdateVisuals();
    Graphic* target = sel->targetGraphic ? sel->targetGraphic.Get() : graphic;
    if (target && target == graphic)
      tintBy = sel;
    else if (target)
      carry = sel;  // its target graphic lies further down
    float scale = sel->CurrentScale();
    if (scale != 1.0f) {
      down.drawScale = inherited.drawScale * scale;
      Rect rr = r->rect_;
      down.drawPivot = r->LocalToScreen({rr.x + rr.width * 0.5f, rr.y + rr.height * 0.5f});
    }
  }

  if (fresh) {
    e.node = int(nodes_.size());
    nodes_.emplace_back();
  }
  const Matrix4& m = e.transform->localToWorldMatrix();
  Node& n = nodes_[size_t(e.node)];
  n.rect = r;
  n.graphic = graphic;
  n.handler = down.handler;
  n.modal = down.modal;
  n.alpha = down.alpha;
  n.blocks = down.blocks;
  n.interactable = down.interactable;
  n.drawScale = down.drawScale;
  n.drawPivot = down.drawPivot;
  n.tintBy = tintBy;
  float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  float det = a * d - b * c;
  if (std::abs(det) > 1e-12f) {
    n.ia = d / det;
    n.ib = -b / det;
    n.ic = -c / det;
    n.id = a / det;
  } else {
    n.ia = n.ib = n.ic = n.id = 0;
  }
  n.itx = m[3][0];
  n.ity = m[3][1];
}

// [SECTION] Hit testing

int UiSystem::RaycastIndex(Vector2 p) {
  if (dirty_) Layout();
  if (nodesStale_) RefreshNodes();
  for (int i = int(nodes_.size()) - 1; i >= 0; --i) {
    const Node& n = nodes_[i];
    if (!n.graphic || !n.graphic->raycastTarget || !n.blocks) continue;
    float x = p.x - n.itx, y = p.y - n.ity;
    Vector2 local{n.ia * x + n.ib * y, n.ic * x + n.id * y};
    if (n.rect->rect_.Contains(local)) return i;
  }
  return -1;
}

bool UiSystem::Reachable(int index) const {
  if (modals_.empty()) return true;
  // Comparing with the last modal alone means that a dialog opened over another shuts out the
  // lower one until it closes.
  return index >= 0 && nodes_[index].modal == modals_.back();
}

UiRect* UiSystem::Raycast(Vector2 screen) {
  int i = RaycastIndex(screen);
  return i >= 0 ? nodes_[i].rect : nullptr;
}

PointerHandler* UiSystem::HandlerAt(Vector2 screen) {
  // The topmost graphic decides alone. If it has no usable handler the result is null, and widgets
  // underneath are not tried.
  int i = RaycastIndex(screen);
  if (i < 0 || !Reachable(i)) return nullptr;
  PointerHandler* h = nodes_[i].handler;
  return h && nodes_[i].interactable && h->IsInteractable() ? h : nullptr;
}

// [SECTION] Pointer routing

UiSystem::PointerState& UiSystem::State(int pointerId) {
  for (PointerState& s : pointers_)
    if (s.pointerId == pointerId) return s;
  // Growing the vector can move its elements, so a returned reference holds only until the next
  // new pointer is added.
  pointers_.push_back({pointerId});
  return pointers_.back();
}

void UiSystem::Route(const PointerEvent& e) {
  if (e.pointerId < kMouseLeftPointer) return;  // right and middle mouse buttons do not press widgets
  PointerState& s = State(e.pointerId);
  PointerEventData data{e.pointerId, e.position, s.pressPosition, e.position - s.lastPosition};
  s.lastPosition = e.position;
  auto alive = [](const Ref<PointerHandler>& h) -> PointerHandler* {
    PointerHandler* p = h.Get();
    return p && p->isActiveAndEnabled() ? p : nullptr;
  };

  switch (e.action) {
    case PointerAction::Down: {
      s = PointerState{e.pointerId, true, false, nullptr, nullptr, e.position, e.position};
      data.pressPosition = e.position;
      data.delta = {0, 0};
      PointerHandler* h = HandlerAt(e.position);
      if (!h) return;
      s.press = h;
      if (h->WantsDrag()) s.drag = h;
      ++h->pressCount_;
      h->OnPointerDown(data);
      // A handler may have changed what is shown: the next hit test lays out again (parts
      // it switched or moved among the trees have marked the walk themselves).
      dirty_ = true;
      return;
    }
    case PointerAction::Move: {
      if (!s.down) return;
      PointerHandler* d = alive(s.drag);
      if (!d) return;
      if (!s.dragging && glm::length(e.position - s.pressPosition) >= dragThreshold) {
        s.dragging = true;
        d->OnBeginDrag(data);
        dirty_ = true;
      }
      if (s.dragging && (d = alive(s.drag))) {
        d->OnDrag(data);
        dirty_ = true;
      }
      return;
    }
    case PointerAction::Up:
    case PointerAction::Cancel: {
      if (!s.down) return;
      s.down = false;
      PointerHandler* h = alive(s.press);
      if (h) {
        h->pressCount_ = std::max(0, h->pressCount_ - 1);
        h->OnPointerUp(data);
      }
      if (s.dragging)
        if (PointerHandler* d = alive(s.drag)) d->OnEndDrag(data);
      s.dragging = false;
      dirty_ = true;
      // A click: released over the widget that took the press.
      if (e.action == PointerAction::Up && (h = alive(s.press)) && HandlerAt(e.position) == h) h->OnPointerClick(data);
      s.press = nullptr;
      s.drag = nullptr;
      dirty_ = true;
      return;
    }
  }
}

void UiSystem::BeginFrame() {
  const RenderSystem& rs = RenderSystem::Get();
  // A resized window does not set dirty_, so the size is compared as well; otherwise events would
  // be tested against the old layout.
  if (dirty_ || rs.screenWidth() != layoutWidth_ || rs.screenHeight() != layoutHeight_) Layout();
  for (const PointerEvent& e : Input::PointerEvents()) Route(e);
}

// [SECTION] Drawing

void UiSystem::Render() {
  RenderSystem& rs = RenderSystem::Get();
  if (!rs.IsDrawing()) return;  // headless: layout and hit tests only
  Layout();
  if (nodesStale_) RefreshNodes();
  laidOutForDraw_ = true;
  Draw();
  if (!drawList_.commands.empty()) rs.device()->Draw2D(drawList_, rs.screenWidth(), rs.screenHeight());
}

void UiSystem::EndFrame() {
  // Without a drawn frame those silent changes were not picked up, so the next frame must lay out
  // before its hit tests.
  if (!laidOutForDraw_) dirty_ = true;
  laidOutForDraw_ = false;
}

void UiSystem::Draw() {
  drawList_.Clear();
  UiDrawContext ctx;
  ctx.list = &drawList_;
  for (const Node& n : nodes_) {
    if (!n.graphic || n.alpha <= 0) continue;
    Matrix4 m = n.rect->transform()->localToWorldMatrix();
    if (n.drawScale != 1.0f) {
      // Read from right to left: move the pivot to the origin, scale, move back. With pivot {100,
      // 50} and scale 0.9, the point {200, 50} lands on {190, 50}.
      Matrix4 s = glm::translate(Matrix4(1.0f), Vector3(n.drawPivot, 0)) *
                  glm::scale(Matrix4(1.0f), Vector3(n.drawScale, n.drawScale, 1)) *
                  glm::translate(Matrix4(1.0f), Vector3(-n.drawPivot, 0));
      m = s * m;
    }
    ctx.matrix = m;
    // The root of the area factor gives pixels per unit whatever the rotation: a uniform scale of
    // 2 has determinant 4 and yields 2.
    ctx.pixelScale = std::sqrt(std::abs(m[0][0] * m[1][1] - m[1][0] * m[0][1]));
    Color tint = n.tintBy ? n.tintBy->CurrentTint() : Color::White();
    tint.a *= n.alpha;
    ctx.tint = tint;
    n.graphic->Fill(ctx);
  }
}

}  // namespace engine
