/*
 * Builds a test scene in two passes, the 3D world first and then the interface, once the scene
 * manager runs the builder registered at the bottom. The builder functions create the objects and
 * set their starting values; after that the small components carry the motion, each working out
 * its object's state anew in OnUpdate. The world pass has a fixed order: the camera must exist
 * before the sea that follows it, and the sea before the boats that read its height. Taps take
 * their own path, from the button's click event through a counter component to a text label.
 */
#include "tests/support/SmokeScene.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/WaterSurface.h"
#include "engine/ui/UiBuild.h"

namespace boatgame {

namespace {

using namespace engine;

// [SECTION] Components of the scene

// Floats an object on the water: height and tilt from the waves, an optional steady
// course (speed along its heading, turning at `turnRate` degrees a second).
class Bob final : public Component {
 public:
  // While this refers to no surface, OnUpdate leaves the transform alone, so the object stays
  // where it was placed, although heading still advances.
  Ref<WaterSurface> water;
  float lift = 0.3f;        // how high the origin (the deck) rides above the surface
  float speed = 0;          // metres per second
  float turnRate = 0;       // degrees per second
  float heading = 0;        // degrees about y
  // Blends between staying upright at 0 and lying along the wave's slope at 1.
  float tiltGain = 0.8f;

 protected:
  void OnUpdate() override {
    heading += turnRate * Time::deltaTime;
    Quaternion yaw = QuaternionAngleAxis(heading, kUp);
    // The step uses the heading just advanced, so speed and turnRate together trace a circle: 2.2
    // m/s at 6 degrees a second comes round in 60 seconds on a radius of about 21 m. The y taken
    // from the old position is replaced below, so height never accumulates.
    Vector3 p = transform()->position() + yaw * kForward * (speed * Time::deltaTime);
    WaterSurface* w = water.Get();
    if (!w) return;
    p.y = w->HeightAt(p.x, p.z) + lift;
    // Blending two unit vectors gives a shorter one, and the dot product below is a cosine only
    // for unit length, hence the normalize.
    Vector3 n = glm::normalize(glm::mix(kUp, w->NormalAt(p.x, p.z), tiltGain));
    Vector3 axis = glm::cross(kUp, n);
    // Rounding can push the dot product slightly past 1, where acos gives NaN; the clamp keeps the
    // angle valid.
    float angle = glm::degrees(std::acos(Clamp(glm::dot(kUp, n), -1.0f, 1.0f)));
    Quaternion tilt = QuaternionAngleAxis(angle, axis);
    // The product applies yaw first and tilt second. The tilt axis was found in world space, so
    // the reverse order would swing it round with the heading and lean the boat the wrong way for
    // its slope.
    transform()->SetPositionAndRotation(p, tilt * yaw);
  }
};

// Counts taps on a button and shows the count.
class TapCounter final : public Component {
 public:
  Ref<Text> label;
  int count = 0;
  void OnTap() {
    ++count;
    // The count goes up even when the label is gone; only the display is skipped.
    if (Text* t = label.Get()) t->SetText("Taps: " + std::to_string(count));
  }
};

// Breathes a widget in and out, as menu buttons do to ask for a tap.
class Pulse final : public Component {
 public:
  float amount = 0.04f;
  float period = 1.4f;  // seconds

 protected:
  void OnUpdate() override {
    // One full sine wave per period: with the defaults the scale peaks at 1.04 after 0.35 seconds
    // and bottoms out at 0.96 after 1.05. It is set outright rather than multiplied, so any other
    // x or y scale on the object is lost.
    float s = 1.0f + amount * std::sin(float(Time::unscaledTime) * 6.2831853f / period);
    transform()->SetLocalScale({s, s, 1});
  }
};

// Runs an image's radial fill round and round (a timer ring).
class Spin final : public Component {
 public:
  float period = 4.0f;

 protected:
  void OnUpdate() override {
    // The remainder keeps the fill in 0 to 1 and drops it back to empty each period: 5 seconds at
    // a period of 4 gives 1.25, hence a quarter full.
    if (Image* img = GetComponent<Image>()) img->SetFillAmount(float(std::fmod(Time::unscaledTime / period, 1.0)));
  }
};

// Sways the camera gently, as if it rode on the player's boat.
class Sway final : public Component {
 public:
  // Same position and aim as BuildWorld gives the camera; change both together, or the view jumps
  // at the first update.
  Vector3 base{0, 6.0f, -14.0f};
  Vector3 target{0, 1.2f, 14.0f};

 protected:
  void OnUpdate() override {
    float t = float(Time::time);
    // Offsets are taken from base, not from the last position, so the camera cannot drift. The
    // sideways swing takes about 18 seconds and the vertical one about 7.
    Vector3 p = base + Vector3(0.6f * std::sin(t * 0.35f), 0.25f * std::sin(t * 0.9f), 0);
    transform()->SetPosition(p);
    transform()->LookAt(target);
  }
};

// [SECTION] Builders

std::shared_ptr<Material> Mat(Color c, float gloss = 0.1f) { return Material::Create(c, gloss); }

// Creates a child with one mesh and one material. Position and angles are set after parenting, so
// they are relative to the parent and the part moves with it.
GameObject* Part(Transform* parent, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                 Vector3 localPos, Vector3 euler = {0, 0, 0}) {
  GameObject* o = GameObject::Create(name);
  o->transform()->SetParent(parent, false);
  o->transform()->SetLocalPosition(localPos);
  o->transform()->SetLocalEulerAngles(euler);
  o->AddComponent<MeshRenderer>(std::move(mesh), std::vector<std::shared_ptr<Material>>{std::move(mat)});
  return o;
}

// Sizes and offsets are fractions of length, so one number scales the whole boat: 6.5 gives a beam
// of 2.47 and a depth of about 1.1. The y of `at` lasts only until Bob's first update sets the
// height from the water.
GameObject* Boat(const char* name, WaterSurface* water, Vector3 at, float heading, Color hull, Color stripe, Color cabin,
                 float length = 6.5f) {
  GameObject* root = GameObject::Create(name);
  root->transform()->SetPosition(at);
  BoatHullDef def{.length = length, .beam = length * 0.38f, .depth = length * 0.17f, .sheer = length * 0.06f};
  root->AddComponent<MeshRenderer>(Meshes::BoatHull(def),
                                   std::vector<std::shared_ptr<Material>>{Mat(hull, 0.35f), Mat(Rgb(176, 122, 74)),
                                                                          Mat(stripe, 0.3f)});
  Transform* t = root->transform();
  float L = length;
  Part(t, "Cabin", Meshes::Box({def.beam * 0.62f, L * 0.16f, L * 0.26f}), Mat(cabin, 0.2f), {0, L * 0.06f, -L * 0.1f});
  Part(t, "Roof", Meshes::Box({def.beam * 0.7f, L * 0.025f, L * 0.3f}), Mat(Rgb(245, 245, 240), 0.2f),
       {0, L * 0.15f, -L * 0.11f});
  Part(t, "Windshield", Meshes::Box({def.beam * 0.56f, L * 0.07f, L * 0.02f}), Mat(Rgb(40, 70, 95), 0.9f),
       {0, L * 0.1f, L * 0.035f}, {-20, 0, 0});
  Part(t, "Mast", Meshes::Cylinder(L * 0.012f, L * 0.22f, 6), Mat(Rgb(60, 60, 66)), {0, L * 0.26f, -L * 0.16f});
  Part(t, "Gun", Meshes::Cylinder(L * 0.02f, L * 0.18f, 8), Mat(Rgb(45, 48, 55), 0.5f), {0, L * 0.05f, L * 0.28f},
       {75, 0, 0});
  Bob* bob = root->AddComponent<Bob>();
  bob->water = water;
  // The heading goes to Bob rather than the transform, because Bob rewrites the rotation on each
  // update.
  bob->heading = heading;
  bob->lift = def.depth * 0.42f;
  return root;
}

// Turn, palm angles and palm shapes derive from seed, so equal arguments give the same island on
// each run. Seed 11, for example, turns it 517 % 360 = 157 degrees.
void Island(const char* name, Vector3 at, float radius, std::uint32_t seed, int palms) {
  GameObject* island = GameObject::Create(name);
  island->transform()->SetPosition(at);
  island->transform()->SetEulerAngles({0, float(seed * 47 % 360), 0});
  IslandDef def{.radius = radius, .height = radius * 0.38f, .sides = 13, .seed = seed};
  island->AddComponent<MeshRenderer>(
      Meshes::Island(def), std::vector<std::shared_ptr<Material>>{Mat(Rgb(240, 214, 150)), Mat(Rgb(96, 176, 70)),
                                                                  Mat(Rgb(140, 135, 125))});
  // Made once outside the loop, so the palms of one island share these two materials.
  auto trunk = Mat(Rgb(140, 96, 60));
  auto leaves = Mat(Rgb(70, 160, 60), 0.15f);
  for (int i = 0; i < palms; ++i) {
    float a = 2.1f * i + seed;
    // Distance from the centre cycles through 0.35, 0.47 and 0.59 of the radius: 4.2, 5.64 and
    // 7.08 on an island of radius 12.
    float r = radius * (0.35f + 0.12f * (i % 3));
    GameObject* palm = GameObject::Create("Palm");
    palm->transform()->SetParent(island->transform(), false);
    palm->transform()->SetLocalPosition({r * std::cos(a), 0.45f + radius * 0.04f, r * std::sin(a)});
    palm->transform()->SetLocalEulerAngles({0, float(i * 97 % 360), 0});
    // Heights alternate between 0.55 and 0.63 of the island's radius. Multiplying the seed by ten
    // leaves room for ten palms before one island's seeds run into the next seed's.
    PalmDef pd{.height = radius * (0.55f + 0.08f * (i % 2)), .lean = radius * 0.07f, .fronds = 7, .seed = seed * 10 + i};
    palm->AddComponent<MeshRenderer>(Meshes::Palm(pd), std::vector<std::shared_ptr<Material>>{trunk, leaves});
  }
}

void BuildWorld() {
  RenderSettings& rs = RenderSettings::Get();
  rs.skyTopColor = Rgb(58, 132, 222);
  rs.skyHorizonColor = Rgb(196, 226, 246);
  rs.skyBottomColor = Rgb(150, 196, 226);
  // Matching the horizon lets distant objects fade into the sky instead of a visible band; it
  // copies the value, so it must follow the skyHorizonColor assignment.
  rs.fogColor = rs.skyHorizonColor;
  rs.fog = true;
  rs.fogStartDistance = 30;
  // Island5, centred about 138 from the camera, lies beyond this distance.
  rs.fogEndDistance = 125;
  rs.ambientSkyColor = Rgb(150, 175, 205);
  rs.ambientGroundColor = Rgb(85, 95, 110);

  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->SetEulerAngles({48, 25, 0});
  Light* light = sun->AddComponent<Light>();
  light->color = Rgb(255, 244, 226);
  light->intensity = 0.95f;

  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  Camera* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 55;
  cam->farClipPlane = 400;
  camObj->AddComponent<Sway>();
  camObj->transform()->SetPosition({0, 6, -14});
  camObj->transform()->LookAt(Vector3{0, 1.2f, 14});

  GameObject* sea = GameObject::Create("Sea");
  auto* waves = sea->AddComponent<WaterVolume>();  // the waves, drawn by the surface
  WaterSurface* water = sea->AddComponent<WaterSurface>();
  water->water = waves;
  water->size = 260;
  // Divides the 260 side into 80 cells; a smaller value raises the cell count with its square.
  water->cellSize = 3.25f;
  water->Follow(camObj->transform());

  Boat("PlayerBoat", water, {2.0f, 0, 7}, 58, Rgb(250, 250, 245), Rgb(40, 120, 220), Rgb(235, 240, 245), 7.5f);
  // Boat returns the root object, so its Bob is fetched back to give it a course. PlayerBoat and
  // EnemyBoat3 keep speed 0 and only bob in place.
  Bob* e1 = Boat("EnemyBoat1", water, {-13, 0, 30}, 125, Rgb(60, 62, 70), Rgb(220, 50, 40), Rgb(210, 60, 50))
                ->GetComponent<Bob>();
  e1->speed = 2.2f;
  e1->turnRate = 6;
  Bob* e2 = Boat("EnemyBoat2", water, {15, 0, 42}, -140, Rgb(60, 62, 70), Rgb(230, 160, 30), Rgb(200, 70, 40), 6.0f)
                ->GetComponent<Bob>();
  e2->speed = 2.6f;
  e2->turnRate = -5;
  Boat("EnemyBoat3", water, {4, 0, 70}, 200, Rgb(60, 62, 70), Rgb(220, 50, 40), Rgb(210, 60, 50), 6.0f);

  Island("Island1", {-34, 0, 46}, 12, 3, 4);
  Island("Island2", {38, 0, 64}, 15, 7, 5);
  Island("Island3", {-22, 0, 95}, 9, 11, 2);
  Island("Island4", {26, 0, 22}, 7, 5, 2);
  Island("Island5", {-60, 0, 110}, 18, 13, 3);
}

// [SECTION] UI

void BuildUi() {
  using namespace engine::ui;
  Transform* canvas = CreateCanvas("MenuCanvas")->transform();

  // Top left: coins in a pill.
  Image* pill = CreateImage(canvas, "CoinPanel", RectDef::At({0, 1}, {330, 96}, {40, -36}), Rgb(20, 40, 80, 170), 48);
  pill->outlineWidth = 4;
  pill->outlineColor = Rgb(255, 255, 255, 90);
  // The corner radius of 37 is half the 74 side, which turns the square into a disc.
  Image* coin = CreateImage(pill->transform(), "Coin", RectDef::At({0, 0.5f}, {74, 74}, {12, 0}), Color::White(), 37);
  coin->gradient = true;
  coin->gradientTop = Rgb(255, 230, 90);
  coin->gradientBottom = Rgb(240, 160, 20);
  coin->outlineWidth = 5;
  coin->outlineColor = Rgb(175, 100, 10);
  Text* coins = CreateText(pill->transform(), "CoinText", RectDef::At({1, 0.5f}, {210, 80}, {-24, 0}), "1,250", 54);
  coins->alignment = TextAnchor::MiddleRight;

  // Top right: the settings button, with a timer ring beside it.
  Button* settings =
      CreateButton(canvas, "SettingsButton", RectDef::At({1, 1}, {116, 116}, {-40, -26}), "II", ButtonLook::Orange());
  settings->GetComponent<Image>()->cornerRadius = 58;
  // Its middle sits 84 below the top edge (36 + 48), level with the settings button's (26 + 58).
  Image* ringBack = CreateImage(canvas, "TimerBack", RectDef::At({1, 1}, {96, 96}, {-184, -36}), Rgb(20, 40, 80, 150), 48);
  // An inset of 8 on each side leaves 80 of the back's 96, so a radius of 40 keeps it round.
  Image* ring = CreateImage(ringBack->transform(), "TimerRing", RectDef::Fill(8), Rgb(120, 230, 255), 40);
  ring->type = ImageType::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = FillOrigin::Top;
  // Spin looks for an Image on its own object, so it must go on the ring, not on the back.
  ring->gameObject()->AddComponent<Spin>();

  // Title.
  // Across the top with margins, shrinking to fit a portrait screen.
  Text* title = CreateText(canvas, "Title", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -120}, {-120, 190}}, "BOAT SHOOTER", 150,
                           Rgb(255, 214, 60));
  title->bestFit = true;
  title->wrap = false;
  title->outlineWidth = 10;
  title->outlineColor = Rgb(120, 45, 10);
  title->shadowOffset = {0, -10};
  title->shadowColor = {0, 0, 0, 0.4f};
  Text* subtitle = CreateText(canvas, "Subtitle", RectDef::At({0.5f, 1}, {1200, 80}, {0, -300}),
                              "Sink every enemy boat!", 56);
  subtitle->outlineWidth = 5;

  // Level bar.
  Image* bar = CreateImage(canvas, "LevelBar", RectDef::At({0.5f, 1}, {620, 44}, {0, -390}), Rgb(20, 40, 80, 170), 22);
  bar->outlineWidth = 4;
  bar->outlineColor = Rgb(255, 255, 255, 110);
  // The inset of 7 leaves a height of 30 inside the 44 bar, and 15 is half of that, so both ends
  // stay round.
  Image* fill = CreateImage(bar->transform(), "LevelFill", RectDef::Fill(7), Color::White(), 15);
  fill->gradient = true;
  fill->gradientTop = Rgb(130, 235, 90);
  fill->gradientBottom = Rgb(50, 170, 50);
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->SetFillAmount(0.6f);
  CreateText(bar->transform(), "LevelText", RectDef::Fill(), "LEVEL 3", 34);

  // Bottom: PLAY (counts taps) in the middle, SHOP and SCORES in the corners, so the row
  // fits a portrait screen (1080 units wide) as well as a landscape one.
  Button* play = CreateButton(canvas, "PlayButton", RectDef::At({0.5f, 0}, {420, 160}, {0, 150}), "PLAY");
  play->gameObject()->AddComponent<Pulse>();
  Text* taps = CreateText(canvas, "TapCount", RectDef::At({0.5f, 0}, {500, 70}, {0, 60}), "Taps: 0", 46);
  auto* counter = play->gameObject()->AddComponent<TapCounter>();
  counter->label = taps;
  play->onClick.AddListener(Delegate<>(counter, &TapCounter::OnTap));
  // The pivot is at mid-height, so y = 230 lines up with the middle of PLAY (150 + 160 / 2). At
  // 1080 wide, SHOP spans 40 to 290, PLAY 330 to 750 and SCORES 790 to 1040, leaving gaps of 40.
  CreateButton(canvas, "ShopButton", {{0, 0}, {0, 0}, {0, 0.5f}, {40, 230}, {250, 120}}, "SHOP", ButtonLook::Blue());
  CreateButton(canvas, "ScoresButton", {{1, 0}, {1, 0}, {1, 0.5f}, {-40, 230}, {250, 120}}, "SCORES",
               ButtonLook::Blue());
}

}  // namespace

// Registering builds nothing by itself: the lambda captures no state and creates a fresh set of
// objects whenever it is run.
int RegisterSmokeScene() {
  return engine::SceneManager::Register(kSmokeSceneName, [] {
    BuildWorld();
    BuildUi();
  });
}

}  // namespace boatgame
