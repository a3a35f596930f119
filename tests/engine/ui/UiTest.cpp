// UI headless: clicks reach the right button (or none), modal panels block what lies under
// them, sliders follow drags and clamp, pointer areas and hold buttons report presses, and
// canvases scale from their reference resolution to the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTesting.h"

namespace engine {
namespace {

using namespace engine::ui;

class UiTest : public ::testing::Test {
 protected:
  Harness h;
  Transform* canvas = nullptr;

  void SetUp() override {
    // 1280 x 720 headless: 2/3 of a pixel per canvas unit of the 1920 x 1080 reference.
    canvas = CreateCanvas("Canvas")->transform();
  }
  // Clicks the named object's centre through the input injector and runs the frame.
  bool Click(std::string_view name) {
    bool ok = ClickButton(name);
    h.Step();
    return ok;
  }
  void ClickAt(Vector2 p) {
    InputInjector::Click(p);
    h.Step();
  }
  Vector2 Centre(std::string_view name) { return ScreenCenter(name).value_or(Vector2{-1, -1}); }
};

struct Counter {
  int n = 0;
  std::function<void()> fn() {
    return [this] { ++n; };
  }
};

TEST_F(UiTest, AClickInsideAButtonCallsEachListenerOnce) {
  Button* b = CreateButton(canvas, "Play", RectDef::At({0.5f, 0.5f}, {400, 150}), "PLAY");
  Counter first, second;
  b->onClick.AddListener(first.fn());
  b->onClick.AddListener(second.fn());
  h.Step();
  ASSERT_TRUE(Click("Play"));
  EXPECT_EQ(first.n, 1);
  EXPECT_EQ(second.n, 1);

  // Near the corner inside still counts; a pixel outside does not (400 x 150 units = 266.7 x 100 px).
  ClickAt({640 - 132, 360 + 48});
  EXPECT_EQ(first.n, 2);
  ClickAt({640 + 136, 360});
  ClickAt({640, 360 - 52});
  EXPECT_EQ(first.n, 2) << "clicks outside the button";

  // The label lets pointers through to its button.
  ASSERT_NE(GameObject::Find("Text"), nullptr);
  EXPECT_EQ(UiSystem::Get().HandlerAt(Centre("Text")), b);

  b->onClick.RemoveAllListeners();
  Click("Play");
  EXPECT_EQ(first.n, 2);
  EXPECT_EQ(second.n, 2);
  EXPECT_FALSE(Click("NoSuchButton"));
  EXPECT_EQ(h.log().Count("no active object named NoSuchButton"), 1);
}

TEST_F(UiTest, APressAndAReleaseMustBothBeOnTheButton) {
  Button* b = CreateButton(canvas, "Play", RectDef::At({0.5f, 0.5f}, {400, 150}), "PLAY");
  Counter clicks;
  b->onClick.AddListener(clicks.fn());
  h.Step();
  // Pressed on it, released off it: no click (the player slid away).
  InputInjector::MouseMove({640, 360});
  InputInjector::MouseDown(0);
  h.Step();
  EXPECT_TRUE(b->isPressed());
  InputInjector::MouseMove({100, 100});
  InputInjector::MouseUp(0);
  h.Step();
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(clicks.n, 0);
  // Pressed off it, released on it: no click either.
  InputInjector::MouseMove({100, 100});
  InputInjector::MouseDown(0);
  h.Step();
  InputInjector::MouseMove({640, 360});
  InputInjector::MouseUp(0);
  h.Step();
  EXPECT_EQ(clicks.n, 0);
  // A finger tap counts like a mouse click; a right click does not.
  InputInjector::TouchDown(0, {640, 360});
  InputInjector::TouchUp(0);
  h.Step();
  EXPECT_EQ(clicks.n, 1);
  InputInjector::MouseMove({640, 360});
  InputInjector::MouseDown(1);
  InputInjector::MouseUp(1);
  h.Step();
  EXPECT_EQ(clicks.n, 1);
}

TEST_F(UiTest, ButtonsThatCannotBeUsedOrAreCoveredGetNoClick) {
  struct Case {
    const char* what;
    std::function<void(Button*)> setUp;
    bool clicks;
  };
  const Case cases[] = {
      {"usable", [](Button*) {}, true},
      {"not interactable", [](Button* b) { b->interactable = false; }, false},
      {"in a group that is not interactable",
       [](Button* b) { b->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->interactable = false; },
       false},
      {"in a group that does not block pointers",
       [](Button* b) { b->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
       false},
      {"component disabled", [](Button* b) { b->SetEnabled(false); }, false},
      {"object inactive", [](Button* b) { b->gameObject()->SetActive(false); }, false},
      {"under a later sibling image",
       [](Button* b) { CreateImage(b->transform()->parent(), "Cover", RectDef::Fill(), Rgb(0, 0, 0, 100)); }, false},
      {"under a later image that lets pointers through",
       [](Button* b) {
         CreateImage(b->transform()->parent(), "Glass", RectDef::Fill(), Rgb(0, 0, 0, 100))->raycastTarget = false;
       },
       true},
      {"over an earlier sibling image",
       [](Button* b) {
         Image* back = CreateImage(b->transform()->parent(), "Back", RectDef::Fill(), Rgb(0, 0, 0, 100));
         back->transform()->SetSiblingIndex(0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* group = CreateObject(canvas, "Group", RectDef::Fill());
    Button* b = CreateButton(group->transform(), "Target", RectDef::At({0.5f, 0.5f}, {400, 150}), "GO");
    Counter clicks;
    b->onClick.AddListener(clicks.fn());
    c.setUp(b);
    h.Step();
    ClickAt({640, 360});
    EXPECT_EQ(clicks.n, c.clicks ? 1 : 0);
    b->Press();
    EXPECT_EQ(clicks.n, (c.clicks ? 1 : 0) + (b->IsInteractable() ? 1 : 0)) << "Press obeys interactable only";
    Destroy(group);
    h.Step();
  }
}

TEST_F(UiTest, AModalPanelBlocksTheButtonUnderItAndLetsItsOwnButtonsWork) {
  Button* under = CreateButton(canvas, "Shop", RectDef::At({0.5f, 0.5f}, {400, 150}), "SHOP");
  Counter shop, ok;
  under->onClick.AddListener(shop.fn());
  // The dialog sits in a canvas drawn below the button's, and still wins.
  Transform* dialogCanvas = CreateCanvas("DialogCanvas", -1)->transform();
  Image* modal = CreateModalPanel(dialogCanvas, "Dim");
  Image* box = CreatePanel(modal->transform(), "Dialog", RectDef::At({0.5f, 0.5f}, {900, 600}));
  Button* okButton = CreateButton(box->transform(), "Ok", RectDef::At({0.5f, 0}, {300, 120}, {0, 60}), "OK");
  okButton->onClick.AddListener(ok.fn());
  h.Step();

  Click("Shop");
  EXPECT_EQ(shop.n, 0) << "the modal takes every pointer outside itself";
  ClickAt({40, 40});
  EXPECT_EQ(shop.n, 0);
  Click("Ok");
  EXPECT_EQ(ok.n, 1);

  modal->gameObject()->SetActive(false);
  h.Step();
  Click("Shop");
  EXPECT_EQ(shop.n, 1) << "hidden, it blocks nothing";
  // Shown again without its Modal, the dim image lies in the lower canvas: the button is reachable.
  modal->gameObject()->SetActive(true);
  modal->GetComponent<Modal>()->SetEnabled(false);
  h.Step();
  Click("Shop");
  EXPECT_EQ(shop.n, 2);
}

TEST_F(UiTest, TheTopmostShownModalWins) {
  Image* a = CreateModalPanel(canvas, "First");
  Button* inA = CreateButton(a->transform(), "InFirst", RectDef::At({0.25f, 0.5f}, {300, 120}), "A");
  Image* b = CreateModalPanel(canvas, "Second");
  Button* inB = CreateButton(b->transform(), "InSecond", RectDef::At({0.75f, 0.5f}, {300, 120}), "B");
  Counter ca, cb;
  inA->onClick.AddListener(ca.fn());
  inB->onClick.AddListener(cb.fn());
  h.Step();
  Click("InFirst");
  Click("InSecond");
  EXPECT_EQ(ca.n, 0);
  EXPECT_EQ(cb.n, 1);
  b->gameObject()->SetActive(false);
  h.Step();
  Click("InFirst");
  EXPECT_EQ(ca.n, 1);
}

TEST_F(UiTest, ASliderFollowsADragAndClampsToItsRange) {
  // 600 x 60 units at the centre: the handle slides over 540 units = 360 px, x 460..820.
  Slider* s = CreateSlider(canvas, "Volume", RectDef::At({0.5f, 0.5f}, {600, 60}), 0, 10, 2);
  std::vector<float> seen;
  s->onValueChanged.AddListener(std::function<void(float)>([&](float v) { seen.push_back(v); }));
  h.Step();
  EXPECT_FLOAT_EQ(s->value(), 2);
  ASSERT_NE(s->handleRect.Get(), nullptr);
  EXPECT_NEAR(s->handleRect->transform()->position().x, 460 + 0.2f * 360, 0.5f) << "the handle shows the value";

  // Press at 3/4 of the sliding area, then drag far right, past the end.
  ASSERT_TRUE(DragOverFrames(h.engine(), "Volume", {460 + 270, 360}, {1250, 300}, 6));
  ASSERT_FALSE(seen.empty());
  EXPECT_FLOAT_EQ(seen.front(), 7.5f) << "the press sets the value under it";
  EXPECT_FLOAT_EQ(s->value(), 10) << "dragged past the end: the maximum";
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "only changes are reported";
  for (float v : seen) EXPECT_LE(v, 10);
  EXPECT_NEAR(s->handleRect->transform()->position().x, 820, 0.5f);
  ASSERT_NE(s->fillRect.Get(), nullptr);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax().x, 1);

  seen.clear();
  ASSERT_TRUE(DragOverFrames(h.engine(), "Volume", {640, 360}, {-200, 360}, 4));
  EXPECT_FLOAT_EQ(s->value(), 0) << "and past the start: the minimum";
  EXPECT_FLOAT_EQ(seen.back(), 0);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax().x, 0);

  // Set in code: clamped, reported once, and not again for the same value.
  seen.clear();
  s->SetValue(42);
  s->SetValue(11);
  EXPECT_EQ(seen, std::vector<float>{10});
  s->SetValueWithoutNotify(3);
  EXPECT_EQ(seen.size(), 1u);
  s->wholeNumbers = true;
  s->SetValue(6.6f);
  EXPECT_FLOAT_EQ(s->value(), 7);
  s->interactable = false;
  h.Step();
  DragOverFrames(h.engine(), "Volume", {640, 360}, {900, 360}, 3);
  EXPECT_FLOAT_EQ(s->value(), 7) << "a slider that cannot be used does not move";
}

TEST_F(UiTest, APointerAreaReportsPressDragStartAndRelease) {
  PointerArea* aim = CreatePointerArea(canvas, "AimArea", RectDef::Fill());
  std::vector<std::string> events;
  aim->onPointerDown.AddListener(std::function<void()>([&] { events.push_back("down"); }));
  aim->onBeginDrag.AddListener(std::function<void()>([&] { events.push_back("begin"); }));
  aim->onEndDrag.AddListener(std::function<void()>([&] { events.push_back("end"); }));
  aim->onPointerUp.AddListener(std::function<void()>([&] { events.push_back("up"); }));
  h.Step();
  ASSERT_TRUE(DragOverFrames(h.engine(), "AimArea", {300, 300}, {500, 380}, 5));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "begin", "up", "end"}));
  EXPECT_EQ(aim->last.pressPosition, Vector2(300, 300));
  EXPECT_EQ(aim->last.position, Vector2(500, 380));

  // A press that barely moves is no drag.
  events.clear();
  InputInjector::TouchDown(1, {600, 300});
  InputInjector::TouchMove(1, {604, 302});
  InputInjector::TouchUp(1);
  h.Step();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_FALSE(Drag("AimArea", {-5, 300}, {100, 100})) << "a start outside the area";
}

TEST_F(UiTest, AnOnScreenFireButtonHoldsFire1WhileAFingerIsOnIt) {
  CreateHoldButton(canvas, "FireButton", RectDef::At({1, 0}, {240, 240}, {-60, 60}), "FIRE");
  h.Step();
  Vector2 c = Centre("FireButton");
  InputInjector::TouchDown(0, c);
  h.Step();
  EXPECT_TRUE(Input::GetButton("Fire1"));
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  h.Step(5);
  EXPECT_TRUE(Input::GetButton("Fire1"));
  InputInjector::TouchUp(0);
  h.Step();
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_TRUE(Input::GetButtonUp("Fire1"));
}

TEST_F(UiTest, CanvasesScaleFromTheReferenceResolutionToTheScreen) {
  // Anchored at the top right corner, 40 units in from each edge.
  Button* b = CreateButton(canvas, "Settings", RectDef::At({1, 1}, {200, 100}, {-40, -40}), "II");
  Counter clicks;
  b->onClick.AddListener(clicks.fn());
  struct Case {
    int width, height;
    float scale;  // pixels per canvas unit
  };
  const Case cases[] = {
      {1280, 720, 1280.0f / 1920},
      {2560, 1440, 2560.0f / 1920},
      {1920, 1080, 1},
      {720, 1280, 720.0f / 1080},                               // portrait: 1080 x 1920 reference
      {1600, 1200, std::sqrt((1600.0f / 1920) * (1200.0f / 1080))},  // 4:3 blends width and height
  };
  int expectedClicks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::SetResolution(c.width, c.height);
    h.Step();
    EXPECT_NEAR(canvas->gameObject()->GetComponent<Canvas>()->scale(), c.scale, 1e-4f);
    Rect r = b->rect()->screenRect();
    EXPECT_NEAR(r.width, 200 * c.scale, 0.01f);
    EXPECT_NEAR(r.height, 100 * c.scale, 0.01f);
    EXPECT_NEAR(r.x + r.width, c.width - 40 * c.scale, 0.01f) << "the right edge keeps its margin";
    EXPECT_NEAR(r.y + r.height, c.height - 40 * c.scale, 0.01f) << "the top edge keeps its margin";
    Click("Settings");
    EXPECT_EQ(clicks.n, ++expectedClicks);
  }
  // A fixed reference resolution overrides the orientation's default.
  Canvas* cv = canvas->gameObject()->GetComponent<Canvas>();
  cv->referenceResolution = {1280, 720};
  cv->matchWidthOrHeight = 1;
  Screen::SetResolution(1280, 1440);
  h.Step();
  EXPECT_NEAR(cv->scale(), 2, 1e-4f) << "matching the height";
}

// [SECTION] Fill amounts, read from the triangles an image adds to a draw list.

struct Coverage {
  float area = 0;
  Rect box;
  Vector2 centroid{0, 0};
};

Coverage Cover(const DrawList2D& dl) {
  Coverage c;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  Vector2 moment{0, 0};
  for (size_t i = 0; i + 2 < dl.indices.size(); i += 3) {
    const Vertex2D &a = dl.vertices[dl.indices[i]], &b = dl.vertices[dl.indices[i + 1]],
                   &d = dl.vertices[dl.indices[i + 2]];
    float area = std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
    c.area += area;
    moment += Vector2((a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3) * area;
    for (const Vertex2D* v : {&a, &b, &d}) {
      x0 = std::min(x0, v->x), x1 = std::max(x1, v->x);
      y0 = std::min(y0, v->y), y1 = std::max(y1, v->y);
    }
  }
  if (c.area > 0) {
    c.box = {x0, y0, x1 - x0, y1 - y0};
    c.centroid = moment / c.area;
  }
  return c;
}

TEST_F(UiTest, FilledImagesCoverTheirFillAmount) {
  // 300 x 300 units = 200 x 200 px centred at (640, 360): a plain square, no outline.
  Image* img = CreateImage(canvas, "Bar", RectDef::At({0.5f, 0.5f}, {300, 300}), Color::White());
  img->type = ImageType::Filled;
  h.Step();
  UiSystem::Get().Layout();
  auto fill = [&](FillMethod m, FillOrigin o, float amount, bool clockwise = true) {
    img->fillMethod = m;
    img->fillOrigin = o;
    img->fillClockwise = clockwise;
    img->SetFillAmount(amount);
    DrawList2D dl;
    UiDrawContext ctx;
    ctx.list = &dl;
    ctx.matrix = img->transform()->localToWorldMatrix();
    ctx.pixelScale = 1280.0f / 1920;
    img->Fill(ctx);
    return Cover(dl);
  };
  const float full = 200 * 200;

  struct Linear {
    FillMethod method;
    FillOrigin origin;
    float amount;
    Rect box;
  };
  const Linear linear[] = {
      {FillMethod::Horizontal, FillOrigin::Left, 0.3f, {540, 260, 60, 200}},
      {FillMethod::Horizontal, FillOrigin::Right, 0.3f, {680, 260, 60, 200}},
      {FillMethod::Vertical, FillOrigin::Bottom, 0.25f, {540, 260, 200, 50}},
      {FillMethod::Vertical, FillOrigin::Top, 0.25f, {540, 410, 200, 50}},
      {FillMethod::Horizontal, FillOrigin::Left, 1.0f, {540, 260, 200, 200}},
  };
  for (const Linear& c : linear) {
    SCOPED_TRACE(testing::Message() << int(c.method) << "/" << int(c.origin) << " " << c.amount);
    Coverage cov = fill(c.method, c.origin, c.amount);
    EXPECT_NEAR(cov.area, full * c.amount, 1);
    EXPECT_NEAR(cov.box.x, c.box.x, 0.01f);
    EXPECT_NEAR(cov.box.y, c.box.y, 0.01f);
    EXPECT_NEAR(cov.box.width, c.box.width, 0.01f);
    EXPECT_NEAR(cov.box.height, c.box.height, 0.01f);
  }

  // Radial: a pie swept from the origin; on a square every eighth covers an eighth.
  struct Radial {
    FillOrigin origin;
    bool clockwise;
    float amount;
    int quadrantX, quadrantY;  // where the covered part lies: -1 left/below, +1 right/above, 0 both
  };
  const Radial radial[] = {
      {FillOrigin::Top, true, 0.25f, +1, +1},    {FillOrigin::Top, false, 0.25f, -1, +1},
      {FillOrigin::Right, true, 0.25f, +1, -1},  {FillOrigin::Bottom, true, 0.25f, -1, -1},
      {FillOrigin::Left, true, 0.25f, -1, +1},   {FillOrigin::Top, true, 0.5f, +1, 0},
      {FillOrigin::Top, true, 0.125f, +1, +1},   {FillOrigin::Bottom, false, 0.375f, +1, 0},
      {FillOrigin::Top, true, 0.875f, 0, 0},
  };
  for (const Radial& c : radial) {
    SCOPED_TRACE(testing::Message() << "radial from " << int(c.origin) << (c.clockwise ? " cw " : " ccw ") << c.amount);
    Coverage cov = fill(FillMethod::Radial360, c.origin, c.amount, c.clockwise);
    EXPECT_NEAR(cov.area, full * c.amount, 1);
    if (c.quadrantX) {
      EXPECT_GT((cov.centroid.x - 640) * c.quadrantX, 10);
    }
    if (c.quadrantY) {
      EXPECT_GT((cov.centroid.y - 360) * c.quadrantY, 10);
    }
  }
  // Between the eighths the sweep is by angle: 0.6 from the top reaches 36 degrees past the bottom.
  EXPECT_NEAR(fill(FillMethod::Radial360, FillOrigin::Top, 0.6f).area,
              full * (0.5f + 0.5f * 0.25f * std::tan(36 * 3.14159265f / 180)), 2);

  EXPECT_EQ(fill(FillMethod::Horizontal, FillOrigin::Left, 0).area, 0) << "nothing at zero";
  img->SetFillAmount(1.7f);
  EXPECT_EQ(img->fillAmount(), 1);
  img->SetFillAmount(-0.2f);
  EXPECT_EQ(img->fillAmount(), 0);
  img->type = ImageType::Simple;
  EXPECT_NEAR(fill(FillMethod::Horizontal, FillOrigin::Left, 0.3f).area, full, 1) << "a simple image ignores the fill";
}

// Whether a triangle of the draw list that has an area and is not fully transparent
// covers the point.
bool Covers(const DrawList2D& dl, Vector2 p) {
  auto side = [](const Vertex2D& a, const Vertex2D& b, Vector2 q) {
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
  };
  for (size_t i = 0; i + 2 < dl.indices.size(); i += 3) {
    const Vertex2D &a = dl.vertices[dl.indices[i]], &b = dl.vertices[dl.indices[i + 1]],
                   &d = dl.vertices[dl.indices[i + 2]];
    if ((a.color >> 24) == 0 && (b.color >> 24) == 0 && (d.color >> 24) == 0) continue;
    float s0 = side(a, b, p), s1 = side(b, d, p), s2 = side(d, a, p);
    if (std::abs(side(a, b, Vector2(d.x, d.y))) < 1e-6f) continue;  // no area: draws nothing
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
  }
  return false;
}

TEST_F(UiTest, AnOutlineIsABorderThatLeavesTheInsideToTheBody) {
  // 300 x 300 units = 200 x 200 px centred at (640, 360); outline 30 units = 20 px.
  struct Case {
    const char* name;
    float cornerRadius;  // units
    Color body;
    float ringArea;      // px², the border alone
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {"ring with a clear inside", 150, Color::Clear(), pi * (100 * 100 - 80 * 80)},
      {"square frame with a clear inside", 0, Color::Clear(), 200 * 200 - 160 * 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* img = CreateImage(canvas, "Ring", RectDef::At({0.5f, 0.5f}, {300, 300}), c.body, c.cornerRadius);
    img->outlineWidth = 30;
    img->outlineColor = Color::White();
    h.Step();
    UiSystem::Get().Layout();
    DrawList2D dl;
    UiDrawContext ctx;
    ctx.list = &dl;
    ctx.matrix = img->transform()->localToWorldMatrix();
    ctx.pixelScale = 1280.0f / 1920;
    img->Fill(ctx);
    EXPECT_FALSE(Covers(dl, {640, 360})) << "the centre shows what lies under the image";
    EXPECT_FALSE(Covers(dl, {640 + 75, 360})) << "inside the border";
    EXPECT_TRUE(Covers(dl, {640 + 90, 360})) << "on the border";
    EXPECT_TRUE(Covers(dl, {640, 360 - 90}));
    // The border's own area, with one pixel of edge ramp outside it.
    Coverage cov = Cover(dl);
    EXPECT_GT(cov.area, c.ringArea);
    EXPECT_LT(cov.area, c.ringArea * 1.03f + 2 * pi * 101);
    DestroyImmediate(img->gameObject());
  }

  // An opaque body fills the inside of its border, up to it.
  Image* img = CreateImage(canvas, "Slot", RectDef::At({0.5f, 0.5f}, {300, 300}), Color::White(), 150);
  img->outlineWidth = 30;
  img->outlineColor = Color{0, 0, 0, 1};
  h.Step();
  UiSystem::Get().Layout();
  DrawList2D dl;
  UiDrawContext ctx;
  ctx.list = &dl;
  ctx.matrix = img->transform()->localToWorldMatrix();
  ctx.pixelScale = 1280.0f / 1920;
  img->Fill(ctx);
  for (Vector2 p : {Vector2{640, 360}, Vector2{640 + 79, 360}, Vector2{640 + 90, 360}})
    EXPECT_TRUE(Covers(dl, p)) << p.x;
}

// The box around a text's glyph quads in its own units (canvas units, relative to the pivot).
Rect TextBox(const Text& t) {
  DrawList2D dl;
  UiDrawContext ctx;
  ctx.list = &dl;
  ctx.pixelScale = 1;
  t.Fill(ctx);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Vertex2D& v : dl.vertices) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  return dl.vertices.empty() ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

TEST_F(UiTest, TextAlignsWrapsAndShrinksToFitItsRectangle) {
  Text* t = CreateText(canvas, "Label", RectDef::At({0.5f, 0.5f}, {800, 300}), "Sink every enemy boat!", 50);
  t->shadow = false;
  t->outlineWidth = 0;
  h.Step();
  const Vector2 pref = t->PreferredSize();
  ASSERT_GT(pref.x, 300) << "DejaVu Sans is loaded and measured";
  ASSERT_LT(pref.x, 800);

  auto box = [&](TextAnchor a) {
    t->alignment = a;
    return TextBox(*t);
  };
  Rect left = box(TextAnchor::UpperLeft), centre = box(TextAnchor::MiddleCenter), right = box(TextAnchor::LowerRight);
  EXPECT_NEAR(right.x - left.x, 800 - pref.x, 0.5f) << "right aligned ends at the right edge";
  EXPECT_NEAR(centre.x - left.x, (800 - pref.x) / 2, 0.5f);
  EXPECT_GT(left.y, right.y + 150) << "upper text sits above lower text";
  EXPECT_NEAR(centre.y, (left.y + right.y) / 2, 0.5f) << "the middle is halfway between the top and the bottom";

  // Twice the size: twice as wide.
  t->fontSize = 100;
  t->wrap = false;
  EXPECT_NEAR(t->PreferredSize().x, 2 * pref.x, 1);
  const float oneLine = box(TextAnchor::MiddleCenter).height;
  // Wrapped in its 800 units it takes two lines, each inside the rectangle (glyph padding aside).
  t->wrap = true;
  Rect wrapped = box(TextAnchor::MiddleCenter);
  EXPECT_GT(wrapped.height, 1.8f * oneLine - 40);
  EXPECT_LT(wrapped.width, 800 + 40);
  // Best fit shrinks it to one line in a short box.
  t->rect()->SetSizeDelta({800, 90});
  t->wrap = false;
  t->bestFit = true;
  h.Step();
  Rect fitted = box(TextAnchor::MiddleCenter);
  EXPECT_LT(fitted.width, 800 + 40);
  EXPECT_LT(fitted.height, oneLine);
}

TEST_F(UiTest, LayoutPutsChildrenInTheirParentsRectangle) {
  // A panel filling the screen with 60-unit margins, a child stretched along its bottom.
  GameObject* panel = CreateObject(canvas, "Panel", RectDef::Fill(60));
  GameObject* strip = CreateObject(panel->transform(), "Strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-100, 120}});
  h.Step();
  const float s = 1280.0f / 1920;
  Rect pr = panel->GetComponent<UiRect>()->screenRect();
  EXPECT_NEAR(pr.x, 60 * s, 0.01f);
  EXPECT_NEAR(pr.width, 1280 - 120 * s, 0.01f);
  Rect sr = strip->GetComponent<UiRect>()->screenRect();
  EXPECT_NEAR(sr.x, pr.x + 50 * s, 0.01f);
  EXPECT_NEAR(sr.width, pr.width - 100 * s, 0.01f);
  EXPECT_NEAR(sr.y, pr.y + 30 * s, 0.01f);
  EXPECT_NEAR(sr.height, 120 * s, 0.01f);

  // Game code may move a widget by its transform; layout keeps it there.
  strip->transform()->SetPosition({300, 200, 0});
  h.Step();
  EXPECT_NEAR(strip->GetComponent<UiRect>()->screenRect().y, 200, 0.01f);
  EXPECT_NEAR(strip->transform()->position().x, 300, 0.01f);

  // So may code that places a new widget before it was ever laid out (a bar laying out
  // copies of a mark template in a column): the move wins over the template's position.
  GameObject* marks[3];
  for (int i = 0; i < 3; ++i) {
    marks[i] = CreateObject(panel->transform(), "Mark", RectDef::At({0.5f, 0.5f}, {20, 20}));
    marks[i]->transform()->SetLocalPosition({-400, -40.0f * i, 0});
  }
  h.Step();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(marks[i]->GetComponent<UiRect>()->anchoredPosition().y, -40.0f * i, 0.01f) << i;
    EXPECT_NEAR(marks[i]->GetComponent<UiRect>()->anchoredPosition().x, -400, 0.01f) << i;
  }
}

// Frames in which nothing in the trees changed reuse the walk of the one before; each of
// these changes between two frames must still reach the next layout and hit test.
TEST_F(UiTest, ChangesToTheTreesBetweenFramesReachTheNextLayout) {
  struct Scene {
    Transform* root;
    Image* back;
    Image* front;
    GameObject* hidden;  // inactive, its rectangle switched off
  };
  struct Case {
    const char* change;
    std::function<void(Scene&)> apply;
    std::function<void(Scene&)> check;
  };
  auto topmost = [](const char* expected) {
    return [expected](Scene&) {
      UiRect* hit = UiSystem::Get().Raycast({640, 360});
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->gameObject()->name(), expected);
    };
  };
  const Case cases[] = {
      {"the back panel moved in front of its sibling",
       [](Scene& s) { s.back->transform()->SetAsLastSibling(); }, topmost("Back")},
      {"the back panel put under the front one",
       [](Scene& s) { s.back->transform()->SetParent(s.front->transform(), false); }, topmost("Back")},
      {"a new panel added on top",
       [](Scene& s) { CreateImage(s.root, "New", RectDef::Fill(), Color::White()); }, topmost("New")},
      {"the front panel destroyed",
       [](Scene& s) { Destroy(s.front->gameObject()); }, topmost("Back")},
      {"an object skipped as inactive, with its rectangle switched off, activated",
       [](Scene& s) { s.hidden->SetActive(true); },
       [](Scene& s) {
         EXPECT_EQ(s.hidden->GetComponent<UiRect>()->size(), Vector2(300, 200)) << "laid out once active";
       }},
      {"a switched-off rectangle destroyed",
       [](Scene& s) { Destroy(s.front->GetComponent<UiRect>()); },
       [](Scene& s) {
         UiRect* r = s.front->GetComponent<UiRect>();
         ASSERT_NE(r, nullptr) << "the next layout gives the object a new rectangle";
         EXPECT_EQ(r->size(), Vector2(100, 100)) << "a new rectangle, laid out";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    GameObject* root = CreateObject(canvas, "Root", RectDef::Fill());
    Scene s{root->transform(), CreateImage(root->transform(), "Back", RectDef::Fill(), Color::White()),
            CreateImage(root->transform(), "Front", RectDef::Fill(), Color::White()),
            CreateObject(root->transform(), "Hidden", RectDef::At({0.5f, 0.5f}, {300, 200}))};
    s.hidden->GetComponent<UiRect>()->SetEnabled(false);
    s.hidden->SetActive(false);
    if (std::string_view(c.change).starts_with("a switched-off")) s.front->GetComponent<UiRect>()->SetEnabled(false);
    h.Step(3);
    topmost("Front")(s);
    c.apply(s);
    h.Step(2);  // a destroyed part goes at the end of the first frame
    c.check(s);
    Destroy(root);
    h.Step();
  }
}

// Runs a queued change inside the next frame's update, after the frame's layout.
class DuringTheFrame final : public Component {
 public:
  std::function<void()> change;

 protected:
  void OnUpdate() override {
    if (!change) return;
    std::function<void()> c = std::move(change);
    change = nullptr;
    c();
  }
};

// A layout lays out again only what changed since the one before. Each change below must
// leave every rectangle, every position and every hit test as a layout of the whole UI
// would: the scenario runs twice, the second time with the UI marked changed before every
// frame and every hit test, and the two runs' records must be the same.
TEST(UiLayoutOfChanges, EveryChangeEndsAsAWholeLayoutWouldLeaveIt) {
  struct Scene {
    Canvas* canvas;
    GameObject* panel;   // 1200 x 700 at the centre
    GameObject* strip;   // stretched along the panel's bottom
    Image* back;         // fills the strip
    Button* button;      // in the panel's top right corner, under a group
    CanvasGroup* group;
    GameObject* corner;  // anchored at the canvas's bottom left (its reference point is not 0)
    DuringTheFrame* during;
  };
  struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
  };
  const Change changes[] = {
      {"nothing", [](Scene&) {}},
      // Nothing on it marks the UI changed: it must still not be laid out while inactive.
      {"a stretched widget with its rectangle switched off deactivated",
       [](Scene& s) {
         GameObject* o = CreateObject(s.panel->transform(), "Switched Off", RectDef::Fill(40));
         o->GetComponent<UiRect>()->SetEnabled(false);
         s.during->change = [o] { o->SetActive(false); };
       }},
      {"the panel's size changed in place", [](Scene& s) { s.panel->GetComponent<UiRect>()->SetSizeDelta({900, 500}); }},
      {"the strip's anchors changed in place",
       [](Scene& s) { s.strip->GetComponent<UiRect>()->SetAnchors({0.25f, 0}, {0.75f, 0.5f}); }},
      {"the button's pivot changed in place", [](Scene& s) { s.button->rect()->SetPivot({0, 0}); }},
      {"the button moved by its transform", [](Scene& s) { s.button->transform()->SetPosition({300, 200, 0}); }},
      {"the panel moved by its transform: its subtree goes with it",
       [](Scene& s) { s.panel->transform()->SetPosition({500, 300, 0}); }},
      {"the corner widget placed where the layout's sums round",
       [](Scene& s) { s.corner->transform()->SetLocalPosition({0.1f, 0.3f, 0}); }},
      {"the corner widget moved during the frame",
       [](Scene& s) {
         Transform* t = s.corner->transform();
         s.during->change = [t] { t->SetLocalPosition({10.1f, 20.3f, 0}); };
       }},
      {"the back image switched off", [](Scene& s) { s.back->SetEnabled(false); }},
      {"the strip deactivated during the frame",
       [](Scene& s) {
         GameObject* strip = s.strip;
         s.during->change = [strip] { strip->SetActive(false); };
       }},
      {"the group made not interactable in place", [](Scene& s) { s.group->interactable = false; }},
      {"the group made to let pointers through in place", [](Scene& s) { s.group->blocksRaycasts = false; }},
      {"the canvas matched to the height in place", [](Scene& s) { s.canvas->matchWidthOrHeight = 1; }},
      {"the screen resized", [](Scene&) { Screen::SetResolution(1000, 700); }},
      {"a slider added", [](Scene& s) {
         CreateSlider(s.panel->transform(), "Slider", RectDef::At({0.5f, 0.5f}, {600, 60}), 0, 10, 5);
       }},
      {"the slider's range changed in place",
       [](Scene&) { GameObject::Find("Slider")->GetComponent<Slider>()->maxValue = 20; }},
      {"the panel resized with a slider in it", [](Scene& s) { s.panel->GetComponent<UiRect>()->SetSizeDelta({1100, 650}); }},
  };

  auto run = [&](bool wholeLayouts) {
    Harness h;
    Screen::SetResolution(1280, 720);
    Scene s;
    GameObject* canvasObject = CreateCanvas("Canvas");
    s.canvas = canvasObject->GetComponent<Canvas>();
    Transform* root = canvasObject->transform();
    s.panel = CreateImage(root, "Panel", RectDef::At({0.5f, 0.5f}, {1200, 700}), Color::White())->gameObject();
    s.strip = CreateObject(s.panel->transform(), "Strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-100, 120}});
    s.back = CreateImage(s.strip->transform(), "Back", RectDef::Fill(), Color::White());
    GameObject* holder = CreateObject(s.panel->transform(), "Holder", RectDef::At({1, 1}, {300, 200}, {-20, -20}));
    s.group = holder->AddComponent<CanvasGroup>();
    s.button = CreateButton(holder->transform(), "Button", RectDef::Fill(10), "GO");
    s.corner = CreateImage(root, "Corner", RectDef::At({0, 0}, {160, 90}, {33.3f, 47.7f}), Color::White())->gameObject();
    s.during = canvasObject->AddComponent<DuringTheFrame>();

    std::vector<std::string> records;
    auto record = [&](const char* what) {
      std::ostringstream out;
      out << std::setprecision(9) << what << "\n";
      std::function<void(Transform*)> visit = [&](Transform* t) {
        out << t->gameObject()->name() << (t->gameObject()->activeInHierarchy() ? "" : " (inactive)");
        Vector3 p = t->position();
        out << " at " << p.x << "," << p.y;
        if (UiRect* r = t->gameObject()->GetComponent<UiRect>()) {
          Rect rr = r->rect();
          Vector2 a = r->anchoredPosition();
          out << " rect " << rr.x << "," << rr.y << "," << rr.width << "," << rr.height << " anchored " << a.x << ","
              << a.y;
        }
        out << "\n";
        for (Transform* c : t->children()) visit(c);
      };
      visit(root);
      // What a press would reach, every 40 pixels.
      for (float y = 10; y < 720; y += 40)
        for (float x = 10; x < 1280; x += 40) {
          if (wholeLayouts) UiSystem::Get().MarkDirty();
          UiRect* hit = UiSystem::Get().Raycast({x, y});
          PointerHandler* handler = UiSystem::Get().HandlerAt({x, y});
          if (hit) out << x << "," << y << " " << hit->gameObject()->name() << " " << (handler ? handler->name() : "-") << "\n";
        }
      records.push_back(out.str());
    };
    for (const Change& c : changes) {
      c.apply(s);
      for (int frame = 0; frame < 2; ++frame) {
        if (wholeLayouts) UiSystem::Get().MarkDirty();
        h.Step();
      }
      record(c.what);
    }
    return records;
  };
  const std::vector<std::string> changed = run(false), whole = run(true);
  ASSERT_EQ(changed.size(), whole.size());
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_EQ(changed[i], whole[i]);
}

TEST(UiSystemOrder, AClickReachesItsButtonInTheFrameOfTheClickWhicheverSystemCameFirst) {
  // The UI routes pointer events after the input system has made them, by their slots,
  // even when the UI was created first and the input system inside a later frame.
  Harness h;
  UiSystem::Get();
  ASSERT_EQ(InputSystem::Find(), nullptr);
  Button* b = CreateButton(CreateCanvas("Canvas")->transform(), "Play", RectDef::At({0.5f, 0.5f}, {400, 150}), "PLAY");
  int clicks = 0;
  b->onClick.AddListener([&clicks] { ++clicks; });
  h.Step(2);
  ASSERT_TRUE(ClickButton("Play"));
  h.Step();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
