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
// The walk keeps what it found (each object's rectangle, and where each subtree ends) in
// visiting order. While no part of the trees can have changed (no rectangle, graphic,
// widget, group, modal or canvas enabled, disabled or destroyed, no transform given a
// new parent or a new place among its siblings, no object skipped as inactive become
// active), the next layout walks that list instead of the objects' children and
// component lists: the same objects in the same order, with the same results.

bool UiSystem::TreeUnchanged() const {
  if (treeChanged_ || treeVersion_ != Transform::ChildrenVersion() || builtRoots_ != roots_) return false;
  for (int index : skipped_) {
    const GameObject* o = entries_[size_t(index)].transform->gameObject();
    if (o->activeInHierarchy() && !o->IsDestroying()) return false;
  }
  return true;
}

void UiSystem::Layout() {
  dirty_ = false;
  ++layoutCount_;
  nodes_.clear();
  modals_.clear();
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
  }
  const RenderSystem& rs = RenderSystem::Get();
  const int w = rs.screenWidth(), h = rs.screenHeight();
  layoutWidth_ = w;
  layoutHeight_ = h;
  int next = 0;  // the kept walk's entry of the next root
  for (Canvas* c : roots_) {
    Transform* t = c->transform();
    float s = c->ComputeScale(w, h);
    c->scale_ = s;
    Vector3 centre{w * 0.5f, h * 0.5f, 0};
    if (t->position() != centre) t->SetPosition(centre);
    if (t->localScale() != Vector3(s, s, 1)) t->SetLocalScale({s, s, 1});
    if (t->localRotation() != QuaternionIdentity()) t->SetLocalRotation(QuaternionIdentity());
    UiRect* r = GetOrAddRect(c->gameObject());
    Vector2 size{w / s, h / s};
    r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
    r->sizeDelta = size;
    r->rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    r->reference_ = {0, 0};
    r->laidOut_ = true;
    if (walkKept) {
      VisitKept(next, r->rect_, Inherited{}, nullptr, 0);
      next = entries_[size_t(next)].end;
    } else {
      Visit(t, r->rect_, Inherited{}, nullptr, 0);
    }
  }
}

void UiSystem::Visit(Transform* t, const Rect& parentRect, const Inherited& inherited, const Selectable* carry, int depth) {
  GameObject* o = t->gameObject();
  const int index = int(entries_.size());
  entries_.push_back({t, nullptr, index + 1});
  if (!o->activeInHierarchy() || o->IsDestroying()) {
    skipped_.push_back(index);
    return;
  }
  UiRect* r = GetOrAddRect(o);
  entries_[size_t(index)].rect = r;
  Inherited down;
  LayOutNode(t, r, parentRect, inherited, carry, depth, down);
  const Rect own = r->rect_;
  for (Transform* child : t->children()) Visit(child, own, down, carry, depth + 1);
  entries_[size_t(index)].end = int(entries_.size());
}

void UiSystem::VisitKept(int index, const Rect& parentRect, const Inherited& inherited, const Selectable* carry, int depth) {
  const Entry& e = entries_[size_t(index)];
  const GameObject* o = e.transform->gameObject();
  // Objects skipped when the walk was kept are still inactive (TreeUnchanged).
  if (!e.rect || !o->activeInHierarchy() || o->IsDestroying()) return;
  Inherited down;
  LayOutNode(e.transform, e.rect, parentRect, inherited, carry, depth, down);
  const Rect own = e.rect->rect_;
  for (int child = index + 1; child < e.end; child = entries_[size_t(child)].end)
    VisitKept(child, own, down, carry, depth + 1);
}

void UiSystem::LayOutNode(Transform* t, UiRect* r, const Rect& parentRect, const Inherited& inherited,
                          const Selectable*& carry, int depth, Inherited& down) {
  if (depth > 0) r->Layout(parentRect);

  // The node is written where it stays (a node built aside and copied in costs more than
  // the rest of the visit); what the children inherit is kept apart.
  down = inherited;
  Graphic* graphic = r->graphic_ && r->graphic_->isActiveAndEnabled() ? r->graphic_ : nullptr;
  if (r->handler_ && r->handler_->isActiveAndEnabled()) down.handler = r->handler_;
  if (r->modal_ && r->modal_->isActiveAndEnabled()) {
    down.modal = r->modal_;
    modals_.push_back(r->modal_);
  }
  if (CanvasGroup* g = r->group_; g && g->isActiveAndEnabled()) {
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

  const Matrix4& m = t->localToWorldMatrix();
  Node& n = nodes_.emplace_back();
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
  return index >= 0 && nodes_[index].modal == modals_.back();
}

UiRect* UiSystem::Raycast(Vector2 screen) {
  int i = RaycastIndex(screen);
  return i >= 0 ? nodes_[i].rect : nullptr;
}

PointerHandler* UiSystem::HandlerAt(Vector2 screen) {
  int i = RaycastIndex(screen);
  if (i < 0 || !Reachable(i)) return nullptr;
  PointerHandler* h = nodes_[i].handler;
  return h && nodes_[i].interactable && h->IsInteractable() ? h : nullptr;
}

// [SECTION] Pointer routing

UiSystem::PointerState& UiSystem::State(int pointerId) {
  for (PointerState& s : pointers_)
    if (s.pointerId == pointerId) return s;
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
      MarkDirty();  // a handler may have changed what is shown
      return;
    }
    case PointerAction::Move: {
      if (!s.down) return;
      PointerHandler* d = alive(s.drag);
      if (!d) return;
      if (!s.dragging && glm::length(e.position - s.pressPosition) >= dragThreshold) {
        s.dragging = true;
        d->OnBeginDrag(data);
        MarkDirty();
      }
      if (s.dragging && (d = alive(s.drag))) {
        d->OnDrag(data);
        MarkDirty();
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
      MarkDirty();
      // A click: released over the widget that took the press.
      if (e.action == PointerAction::Up && (h = alive(s.press)) && HandlerAt(e.position) == h) h->OnPointerClick(data);
      s.press = nullptr;
      s.drag = nullptr;
      MarkDirty();
      return;
    }
  }
}

void UiSystem::BeginFrame() {
  const RenderSystem& rs = RenderSystem::Get();
  if (dirty_ || rs.screenWidth() != layoutWidth_ || rs.screenHeight() != layoutHeight_) Layout();
  for (const PointerEvent& e : Input::PointerEvents()) Route(e);
}

// [SECTION] Drawing

void UiSystem::Render() {
  RenderSystem& rs = RenderSystem::Get();
  if (!rs.IsDrawing()) return;  // headless: layout and hit tests only
  Layout();
  laidOutForDraw_ = true;
  Draw();
  if (!drawList_.commands.empty()) rs.device()->Draw2D(drawList_, rs.screenWidth(), rs.screenHeight());
}

void UiSystem::EndFrame() {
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
      Matrix4 s = glm::translate(Matrix4(1.0f), Vector3(n.drawPivot, 0)) *
                  glm::scale(Matrix4(1.0f), Vector3(n.drawScale, n.drawScale, 1)) *
                  glm::translate(Matrix4(1.0f), Vector3(-n.drawPivot, 0));
      m = s * m;
    }
    ctx.matrix = m;
    ctx.pixelScale = std::sqrt(std::abs(m[0][0] * m[1][1] - m[1][0] * m[0][1]));
    Color tint = n.tintBy ? n.tintBy->CurrentTint() : Color::White();
    tint.a *= n.alpha;
    ctx.tint = tint;
    n.graphic->Fill(ctx);
  }
}

}  // namespace engine
