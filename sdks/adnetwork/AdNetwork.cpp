/*
 * Serves test banners, interstitials and rewarded videos from one process-wide state record and
 * reports what happens to them through events. A game-facing call records itself, checks the state
 * and queues an answer on Answers(); when the answer runs it reads the state again, updates it,
 * draws with engine/ui where needed and then fires the event. Load answers carry the load id of
 * their request and drop out when a newer request has raised it. Loads are accepted only after
 * Init with a key, which also starts the rewarded video's own load cycle. The two full-screen
 * kinds share one slot: the show call takes it at once and Close frees it.
 */
#include "sdks/adnetwork/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/UiBuild.h"
#include "sdks/common/KitSupport.h"

#include <nlohmann/json.hpp>

namespace adnetwork {

namespace {

using engine::ui::RectDef;

constexpr const char* kKit = "AdNetwork";
// Ads cover the game's canvases; the native-services kit's dialogs (30000) cover ads.
constexpr int kBannerSortingOrder = 29000;
constexpr int kFullScreenSortingOrder = 29500;
// Canvas units per density-independent point (a phone is about 400 points across its
// short side, which the canvas maps to 1080 units).
constexpr float kUnitsPerPoint = 2.7f;

// [SECTION] State

struct Banner {
  // Loading lasts from LoadBanner to its answer. Loaded means the strip was built, and it stays
  // Loaded while HideBanner keeps the strip inactive.
  enum class Stage { None, Loading, Loaded } stage = Stage::None;
  BannerSize size = BannerSize::Smart;
  BannerPosition position = BannerPosition::Bottom;
  std::uint64_t loadId = 0;  // answers of an older load are dropped
  // Empty until the load is answered; empty at stage Loaded means the canvas is gone, which
  // ForgetVanishedViews looks for.
  engine::Ref<engine::GameObject> root;
};

// The single record behind the static calls. Reset assigns a fresh one in place, so references
// obtained from State() stay valid.
struct NetworkState {
  AdNetworkSettings settings;
  AdEvents events;
  // Unset is kept apart from refused: ValidateIntegration logs "not set", while AudienceLabel
  // treats both alike.
  std::optional<bool> consent;
  std::map<std::string, std::string> metaData;
  bool initStarted = false;  // Init with a key was called; loads are accepted from then on
  bool initialized = false;  // the start was answered
  // Read by the rewarded video's countdown alone; load answers do not look at it.
  bool paused = false;

  Banner banner;
  // Set by a load's answer and cleared by ShowInterstitial as soon as the show is accepted.
  bool interstitialReady = false;
  // Raised by every accepted LoadInterstitial, so of two requests made in quick succession only
  // the later one is answered.
  std::uint64_t interstitialLoadId = 0;
  // Changed through SetRewardedAvailable so that the availability event goes with each change.
  bool rewardedAvailable = false;
  std::uint64_t rewardedLoadId = 0;

  // The full-screen ad asked for (from the show call) and its view once drawn.
  ShownAd fullScreen = ShownAd::None;
  bool fullScreenDrawn = false;  // its view was built (it is drawn the frame after the show)
  engine::Ref<engine::GameObject> fullScreenRoot;
  // Set by the countdown at zero; Close reads and clears it to decide whether the reward event
  // fires.
  bool rewardEarned = false;
  bool settingsRead = false;  // the settings asset was read in this process
};

// The settings asset, or the defaults with a warning when it is there but unusable.
AdNetworkSettings ReadSettingsAsset() {
  AdNetworkSettings settings;
  engine::Result<std::string> text = engine::Resources::LoadSettingsText(AdNetworkSettings::kAssetPath);
  if (!text) {
    // Having no settings asset is a normal case and stays silent; any other read error is worth a
    // warning.
    if (text.error().code != std::errc::no_such_file_or_directory)
      engine::Log::Warning(std::string("AdNetwork: the settings are not used (") + text.error().message + ")");
    return settings;
  }
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends in the "not a JSON object" branch below.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // Doubles as the failure flag: any text here rejects the whole asset. With several bad members,
  // the last one checked is the one named.
  std::string why;
  // A missing member keeps its default. A fillRate of 1.5 with `most` 1 leaves the field alone and
  // reports "fillRate is not a number from 0 to 1".
  auto number = [&](const char* name, double& field, double most) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (!it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= most))
      why = std::string(name) + " is not a number from 0 to " + std::to_string(int(most));
    else
      field = it->get<double>();
  };
  auto flag = [&](const char* name, bool& field) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (!it->is_boolean())
      why = std::string(name) + " is not true or false";
    else
      field = it->get<bool>();
  };
  if (!j.is_object()) {
    why = "it is not a JSON object";
  } else {
    // The names must match the asset's members. A member without a line here, such as
    // rewardedPlacement, keeps its default.
    number("loadSeconds", settings.loadSeconds, 3600);
    number("fillRate", settings.fillRate, 1);
    number("rewardedVideoSeconds", settings.rewardedVideoSeconds, 3600);
    number("rewardedRetrySeconds", settings.rewardedRetrySeconds, 3600);
    flag("bannerFill", settings.bannerFill);
    flag("interstitialFill", settings.interstitialFill);
    flag("rewardedVideoFill", settings.rewardedVideoFill);
  }
  if (why.empty()) return settings;
  engine::Log::Warning(std::string("AdNetwork: the settings \"") + AdNetworkSettings::kAssetPath +
                       "\" are not used (" + why + "); the defaults hold");
  // Fresh defaults rather than `settings`, which may already hold the good members: loadSeconds 2
  // beside a fillRate of 1.5 still yields loadSeconds 1.
  return AdNetworkSettings{};
}

// Gives the one state and reads the settings asset on the first call made while an engine is
// current. That read replaces the settings as a whole, so values changed through Settings() before
// an engine exists do not last. After Reset the asset is read again.
NetworkState& State() {
  static NetworkState state;
  if (!state.settingsRead && engine::Engine::HasCurrent()) {
    state.settingsRead = true;
    state.settings = ReadSettingsAsset();
  }
  return state;
}

// Whether a load of a kind whose fill switch is `kindFill` is served. The random source
// is drawn only for a fill rate below 1, so seeded runs with full fill stay as they were.
bool Filled(bool kindFill) {
  // Values set through Settings() are not range-checked, so a rate at or below 0 means no load is
  // served and one at or above 1 means no draw. At 0.25, a draw of 0.1 is filled and a draw of 0.6
  // is not.
  const double rate = State().settings.fillRate;
  if (!kindFill || rate <= 0) return false;
  return rate >= 1 || engine::Random::value() < rate;
}

// Calls and events are kept as two separate records in memory, though both name the same log file.
sdks::LoggedCalls& KitCalls() {
  static sdks::LoggedCalls calls(kKit, "adnetwork.jsonl");
  return calls;
}

// The queue that delays work to a later frame or by real seconds. Events go through it so that
// none is raised inside the call that caused it.
sdks::Answers& Answers() {
  static sdks::Answers answers(kKit);
  return answers;
}

template <class... Args>
void Record(std::string name, const Args&... args) {
  KitCalls().Add(std::move(name), args...);
}

AdError NoFill() { return {kErrorNoFill, "No fill"}; }

// [SECTION] Events: each one is recorded (and appended to the call log) under its name,
// then raised.

sdks::LoggedCalls& EventCalls() {
  static sdks::LoggedCalls events(kKit, "adnetwork.jsonl");
  return events;
}

// Recording comes before invoking, so when a handler leads to another event, the record still
// lists the cause first.
void Fire(engine::Event<>& event, const char* name) {
  EventCalls().Add(name);
  event.Invoke();
}
void Fire(engine::Event<const AdError&>& event, const char* name, const AdError& error) {
  EventCalls().Add(name, error.code, error.description);
  event.Invoke(error);
}
void Fire(engine::Event<bool>& event, const char* name, bool value) {
  EventCalls().Add(name, value);
  event.Invoke(value);
}
void Fire(engine::Event<const Placement&>& event, const char* name, const Placement& placement) {
  EventCalls().Add(name, placement.placementName, placement.rewardName, placement.rewardAmount);
  event.Invoke(placement);
}

// A full-screen ad asked for but whose view went with its engine is no longer up.
void ForgetVanishedViews() {
  // fullScreenDrawn separates the two reasons for an empty root: an ad asked for this frame has no
  // view yet and must keep its slot, while one already drawn has lost its view.
  NetworkState& s = State();
  if (s.fullScreen != ShownAd::None && s.fullScreenDrawn && !s.fullScreenRoot) {
    s.fullScreen = ShownAd::None;
    s.fullScreenDrawn = false;
  }
  // The load id survives the clearing, so the next load still gets a number no earlier answer
  // carries.
  if (s.banner.stage == Banner::Stage::Loaded && !s.banner.root) s.banner = Banner{.loadId = s.banner.loadId};
}

// Consent that was never set counts as refused. The label is read when the card is drawn, not when
// the ad was loaded.
std::string AudienceLabel() {
  return State().consent.value_or(false) ? "Personalised" : "Non-personalised";
}

// [SECTION] Drawing

engine::Vector2 BannerPoints(BannerSize size) {
  // Sizes are in points; BuildBanner multiplies them by kUnitsPerPoint, so Rectangle's 300 x 250
  // becomes 810 x 675 canvas units. Smart's width of 0 is a marker, since BuildBanner gives that
  // size its own rectangle.
  switch (size) {
    case BannerSize::Banner: return {320, 50};
    case BannerSize::Large: return {320, 90};
    case BannerSize::Rectangle: return {300, 250};
    case BannerSize::Smart: return {0, 50};  // the full width
  }
  return {0, 50};
}

engine::GameObject* BuildBanner(BannerSize size, BannerPosition position) {
  engine::GameObject* canvas = engine::ui::CreateCanvas("AdNetwork Banner", kBannerSortingOrder);
  // Keeps the strip across scene loads; it goes when DestroyBanner, a new LoadBanner or Reset
  // destroys it.
  engine::DontDestroyOnLoad(canvas);
  const engine::Vector2 points = BannerPoints(size);
  const float height = points.y * kUnitsPerPoint;
  // 1 is the top of the canvas and 0 the bottom; the Smart rectangle uses it for its anchors and
  // its pivot alike, so the strip grows inwards from the edge.
  const float edge = position == BannerPosition::Top ? 1.0f : 0.0f;
  RectDef rect = RectDef::At({0.5f, edge}, {points.x * kUnitsPerPoint, height});
  // Anchored from 0 to 1 across, the strip follows the canvas width, and the width of 0 in the
  // size adds nothing to it.
  if (size == BannerSize::Smart) rect = {{0, edge}, {1, edge}, {0.5f, edge}, {0, 0}, {0, height}};
  engine::Image* strip = engine::ui::CreateImage(canvas->transform(), "AdBanner", rect, engine::Rgb(250, 250, 250, 255));
  strip->gradient = true;
  strip->gradientBottom = engine::Color{0.85f, 0.88f, 0.92f, 1};
  engine::Image* badge = engine::ui::CreateImage(strip->transform(), "AdBadge", RectDef::At({0, 1}, {110, 44}, {55, -22}),
                                                 engine::Rgb(245, 190, 40));
  engine::ui::CreateText(badge->transform(), "Text", RectDef::Fill(), "Ad", 30, engine::Rgb(40, 40, 40));
  // Leaves a margin of 10 units and caps the text: a 50-point banner is 135 units high, 125 after
  // the margin, and the label gets 90.
  const float textHeight = std::min(height - 10, 90.0f);
  engine::Text* label = engine::ui::CreateText(strip->transform(), "AdBannerLabel", RectDef::At({0.5f, 0.5f}, {800, textHeight}),
                                               std::string("Test Ad · ") + BannerSizeName(size) + " banner", 56,
                                               engine::Rgb(30, 60, 110));
  label->bestFit = true;
  // The test banner has no ad behind it to open: taps go through to the game beneath
  // rather than landing on a strip that does nothing.
  for (engine::Graphic* g : canvas->GetComponentsInChildren<engine::Graphic>(true)) g->raycastTarget = false;
  return canvas;
}

void Close();

// The full-screen card of an interstitial or a rewarded video, with its close button.
engine::Transform* BuildFullScreen(const std::string& kind, const std::string& objectName, const std::string& subtitle) {
  engine::GameObject* canvas = engine::ui::CreateCanvas("AdNetwork " + kind, kFullScreenSortingOrder);
  engine::DontDestroyOnLoad(canvas);
  // The root and the drawn flag are set together, because ForgetVanishedViews takes a set flag
  // with an empty root as a lost view.
  State().fullScreenRoot = canvas;
  State().fullScreenDrawn = true;
  engine::Image* panel = engine::ui::CreateModalPanel(canvas->transform(), objectName, engine::Rgb(18, 24, 38, 255));
  engine::Transform* t = panel->transform();
  engine::ui::CreateText(t, "AdTitle", RectDef::At({0.5f, 0.5f}, {900, 200}, {0, 260}), "Test Ad", 150);
  engine::Text* sub = engine::ui::CreateText(t, "AdSubtitle", RectDef::At({0.5f, 0.5f}, {900, 90}, {0, 110}),
                                             subtitle + " · " + AudienceLabel(), 52, engine::Rgb(190, 205, 230));
  sub->fontStyle = engine::FontStyle::Normal;
  sub->bestFit = true;
  engine::Button* close = engine::ui::CreateButton(t, "CloseButton", RectDef::At({1, 1}, {130, 130}, {-95, -95}), "X",
                                                   engine::ui::ButtonLook::Red());
  // The button works from the first frame, so a rewarded video can be closed before its countdown
  // ends; Close then fires no reward.
  close->onClick.AddListener([] { Close(); });
  // The panel's transform is returned so that BuildRewardedVideo can add its countdown and
  // progress bar to the same card.
  return t;
}

// Counts the rewarded video down in real time, standing still while the application
// is paused; the reward is earned when it reaches zero.
class RewardedVideoPlayer final : public engine::Component {
 public:
  double remaining = 0;
  double length = 0;
  engine::Ref<engine::Text> countdown;
  engine::Ref<engine::Image> progress;

  // Shows the time left and the progress.
  void Draw() const {
    // Rounded up, so 4.2 seconds left reads "5 s" and "0 s" is not shown before the reward is
    // earned.
    if (engine::Text* text = countdown.Get())
      text->SetText(remaining > 0 ? "Reward in " + std::to_string(int(std::ceil(remaining))) + " s" : "Reward earned");
    // The bar shows the share already played: 2 seconds left of 5 fills 0.6. A video of length 0
    // shows a full bar instead of dividing by zero.
    if (engine::Image* bar = progress.Get()) bar->SetFillAmount(length > 0 ? float(1 - remaining / length) : 1.0f);
  }

 protected:
  void OnUpdate() override {
    NetworkState& s = State();
    // Unscaled time keeps the countdown going when the game has set its time scale to 0. The clamp
    // makes the last step land exactly on zero.
    if (!s.paused && remaining > 0) remaining = std::max(0.0, remaining - engine::Time::unscaledDeltaTime);
    if (remaining <= 0) s.rewardEarned = true;
    Draw();
  }
};

// Adds the countdown to the common card. The player component sits on the card's panel, so it goes
// away with the view.
void BuildRewardedVideo() {
  NetworkState& s = State();
  engine::Transform* t = BuildFullScreen("Rewarded Video", "AdRewardedVideo", "Rewarded Video");
  engine::Text* countdown = engine::ui::CreateText(t, "AdCountdown", RectDef::At({0.5f, 0.5f}, {900, 90}, {0, -60}), "", 60);
  engine::Image* track = engine::ui::CreateImage(t, "AdProgressTrack", RectDef::At({0.5f, 0.5f}, {800, 30}, {0, -170}),
                                                 engine::Rgb(60, 70, 90), 15);
  engine::Image* fill = engine::ui::CreateImage(track->transform(), "AdProgress", RectDef::Fill(), engine::Rgb(245, 190, 40), 15);
  fill->type = engine::ImageType::Filled;
  fill->SetFillAmount(0);
  auto* player = t->gameObject()->AddComponent<RewardedVideoPlayer>();
  // A negative length set through Settings() becomes 0, and the reward is then earned at the
  // player's first update.
  player->length = player->remaining = std::max(0.0, s.settings.rewardedVideoSeconds);
  player->countdown = countdown;
  player->progress = fill;
  // Fills in the text at once, as the countdown is created empty and would stay so until the first
  // update.
  player->Draw();
}

// [SECTION] Loads

void LoadRewardedVideo();

void SetRewardedAvailable(bool available) {
  NetworkState& s = State();
  // An unchanged value raises nothing, so subscribers hear of real changes only.
  if (s.rewardedAvailable == available) return;
  // Stored before the event, so a handler that calls IsRewardedVideoAvailable gets the new value.
  s.rewardedAvailable = available;
  Fire(s.events.onRewardedVideoAvailabilityChanged, "RewardedVideoAvailabilityChanged", available);
}

// The network keeps a rewarded video loaded by itself: after the start and after every
// show, and again a while after a load that found none.
void LoadRewardedVideo() {
  NetworkState& s = State();
  // Taking a new id cancels whatever load or retry is still waiting, so at most one load cycle is
  // alive.
  const std::uint64_t id = ++s.rewardedLoadId;
  Answers().AfterRealSeconds(s.settings.loadSeconds, [id] {
    NetworkState& st = State();
    if (id != st.rewardedLoadId) return;
    if (Filled(st.settings.rewardedVideoFill)) {
      SetRewardedAvailable(true);
      return;
    }
    // The retry keeps the failed load's id and lapses if another load has started meanwhile. With
    // the default times, the next answer comes 31 seconds after a failure: 30 of waiting and 1 of
    // loading.
    Answers().AfterRealSeconds(st.settings.rewardedRetrySeconds, [id] {
      if (id == State().rewardedLoadId) LoadRewardedVideo();
    });
  });
}

// [SECTION] Closing a full-screen ad

void Close() {
  // The close button's handler for both full-screen kinds. It frees the slot before raising any
  // event, so a handler may show another ad straight away without getting kErrorAlreadyShowing.
  NetworkState& s = State();
  // Saved before the slot is cleared, since it decides which events follow.
  const ShownAd closed = s.fullScreen;
  if (engine::GameObject* root = s.fullScreenRoot.Get()) engine::Destroy(root);
  s.fullScreenRoot.Reset();
  s.fullScreen = ShownAd::None;
  s.fullScreenDrawn = false;
  if (closed == ShownAd::Interstitial) {
    Fire(s.events.onInterstitialClosed, "InterstitialClosed");
  } else if (closed == ShownAd::RewardedVideo) {
    const bool earned = s.rewardEarned;
    s.rewardEarned = false;
    // A copy, so a reward handler that changes the settings does not alter the placement being
    // delivered.
    const Placement placement = s.settings.rewardedPlacement;
    // The reward goes out before the closing event, so a game that resumes on closing has already
    // been given it.
    if (earned) Fire(s.events.onRewardedVideoRewarded, "RewardedVideoRewarded", placement);
    Fire(State().events.onRewardedVideoClosed, "RewardedVideoClosed");
    // The shown video was marked unavailable when it opened; this load is what makes the next one
    // available.
    LoadRewardedVideo();
  }
}

// Why a full-screen ad cannot be shown now, or nothing.
std::optional<AdError> FullScreenBusy() {
  // Lost views are cleared first, otherwise an ad whose view is gone would block every later show.
  // An ad asked for but not yet drawn still counts as busy.
  ForgetVanishedViews();
  if (State().fullScreen != ShownAd::None) return AdError{kErrorAlreadyShowing, "An ad is already showing"};
  return std::nullopt;
}

}  // namespace

const char* BannerSizeName(BannerSize size) {
  // Indexed by the enum's value, so the order must match BannerSize.
  static const char* const names[] = {"Banner", "Large", "Rectangle", "Smart"};
  return names[int(size)];
}

const char* BannerPositionName(BannerPosition position) { return position == BannerPosition::Top ? "Top" : "Bottom"; }

// [SECTION] Start

void AdNetwork::SetConsent(bool consent) {
  Record("SetConsent", consent);
  State().consent = consent;
}

void AdNetwork::SetMetaData(std::string key, std::string value) {
  // Recorded before the strings are moved into the map. Setting a key again replaces its value.
  Record("SetMetaData", key, value);
  State().metaData[std::move(key)] = std::move(value);
}

void AdNetwork::ValidateIntegration() {
  Record("ValidateIntegration");
  const NetworkState& s = State();
  engine::Log::Info("AdNetwork: integration check: test network integrated; " +
                    std::string(s.initStarted ? "started with an application key" : "not started yet") + "; consent " +
                    (s.consent ? (*s.consent ? "given" : "not given") : "not set"));
}

void AdNetwork::Init(std::string appKey) {
  Record("Init", appKey);
  NetworkState& s = State();
  // A repeated Init gives a warning and no event, so a caller waiting for a second completion will
  // not get one.
  if (s.initStarted) {
    engine::Log::Warning("AdNetwork: Init was called again; the network is already started");
    return;
  }
  if (appKey.empty()) {
    engine::Log::Warning("AdNetwork: Init without an application key");
    // initStarted stays false here, so a later Init with a key can still succeed.
    Answers().NextFrame([] { Fire(State().events.onInitializationFailed, "InitializationFailed", AdError{kErrorEmptyAppKey, "The application key is empty"}); });
    return;
  }
  // Set at once, while `initialized` waits for the next frame; loads requested right after Init in
  // the same frame are therefore accepted.
  s.initStarted = true;
  engine::Log::Info("AdNetwork: starting with the application key");
  Answers().NextFrame([] {
    engine::Log::Info("AdNetwork: started");
    State().initialized = true;
    Fire(State().events.onInitializationCompleted, "InitializationCompleted");
  });
  // Does not wait for the start to be answered; from here on the rewarded video keeps itself
  // loaded.
  LoadRewardedVideo();
}

void AdNetwork::OnApplicationPause(bool paused) {
  Record("OnApplicationPause", paused);
  State().paused = paused;
}

// [SECTION] Banner

void AdNetwork::LoadBanner(BannerSize size, BannerPosition position) {
  Record("LoadBanner", BannerSizeName(size), BannerPositionName(position));
  NetworkState& s = State();
  if (!s.initStarted) {
    Answers().NextFrame([] { Fire(State().events.onBannerLoadFailed, "BannerLoadFailed", AdError{kErrorNotInitialized, "The network is not started"}); });
    return;
  }
  // The old strip goes before the new load is answered, so a load that fails leaves no banner on
  // screen.
  if (engine::GameObject* root = s.banner.root.Get()) engine::Destroy(root);
  // Taken from the old record before the next line replaces it. The new record must carry the same
  // number or its own answer would be dropped.
  const std::uint64_t id = s.banner.loadId + 1;
  s.banner = Banner{Banner::Stage::Loading, size, position, id, {}};
  Answers().AfterRealSeconds(s.settings.loadSeconds, [id] {
    NetworkState& st = State();
    if (id != st.banner.loadId || st.banner.stage != Banner::Stage::Loading) return;
    if (!Filled(st.settings.bannerFill)) {
      st.banner.stage = Banner::Stage::None;
      Fire(st.events.onBannerLoadFailed, "BannerLoadFailed", NoFill());
      return;
    }
    st.banner.stage = Banner::Stage::Loaded;
    st.banner.root = BuildBanner(st.banner.size, st.banner.position);
    // Fired after the strip is stored, so a handler can hide or destroy the banner at once.
    Fire(st.events.onBannerLoaded, "BannerLoaded");
  });
}

void AdNetwork::DisplayBanner() {
  Record("DisplayBanner");
  ForgetVanishedViews();
  // Only a loaded banner has a root, so a call during loading gets the warning; that banner
  // appears by itself when its load is answered.
  if (engine::GameObject* root = State().banner.root.Get())
    root->SetActive(true);
  else
    engine::Log::Warning("AdNetwork: DisplayBanner without a loaded banner");
}

void AdNetwork::HideBanner() {
  Record("HideBanner");
  // The strip is only made inactive and DisplayBanner brings it back without a new load. During a
  // load there is no root to hide, so the call changes nothing.
  if (engine::GameObject* root = State().banner.root.Get()) root->SetActive(false);
}

void AdNetwork::DestroyBanner() {
  Record("DestroyBanner");
  NetworkState& s = State();
  if (engine::GameObject* root = s.banner.root.Get()) engine::Destroy(root);
  // Raising the id drops a load on its way: if load 3 is pending the id becomes 4, and the answer
  // carrying 3 no longer matches.
  s.banner = Banner{.loadId = s.banner.loadId + 1};
}

// [SECTION] Interstitial

void AdNetwork::LoadInterstitial() {
  Record("LoadInterstitial");
  NetworkState& s = State();
  if (!s.initStarted) {
    Answers().NextFrame(
        [] { Fire(State().events.onInterstitialLoadFailed, "InterstitialLoadFailed", AdError{kErrorNotInitialized, "The network is not started"}); });
    return;
  }
  // A loaded interstitial stays loaded; the answer is given again.
  const std::uint64_t id = ++s.interstitialLoadId;
  // A zero delay still goes through the queue, so the repeated answer also arrives outside this
  // call.
  Answers().AfterRealSeconds(s.interstitialReady ? 0 : s.settings.loadSeconds, [id] {
    NetworkState& st = State();
    if (id != st.interstitialLoadId) return;
    // The fill check is skipped for an interstitial already loaded, so asking again cannot turn it
    // into a "No fill".
    if (!st.interstitialReady && !Filled(st.settings.interstitialFill)) {
      Fire(st.events.onInterstitialLoadFailed, "InterstitialLoadFailed", NoFill());
      return;
    }
    st.interstitialReady = true;
    Fire(st.events.onInterstitialReady, "InterstitialReady");
  });
}

bool AdNetwork::IsInterstitialReady() {
  Record("IsInterstitialReady");
  return State().interstitialReady;
}

void AdNetwork::ShowInterstitial() {
  Record("ShowInterstitial");
  NetworkState& s = State();
  std::optional<AdError> problem = FullScreenBusy();
  // Checked after the busy test, so with an ad up and nothing loaded the error is
  // kErrorAlreadyShowing.
  if (!problem && !s.interstitialReady) problem = AdError{kErrorNotReady, "No interstitial is loaded"};
  if (problem) {
    Answers().NextFrame([e = *problem] { Fire(State().events.onInterstitialShowFailed, "InterstitialShowFailed", e); });
    return;
  }
  s.interstitialReady = false;
  // The slot is taken now although the card is drawn next frame, so a second show in the same
  // frame is refused.
  s.fullScreen = ShownAd::Interstitial;
  Answers().NextFrame([] {
    BuildFullScreen("Interstitial", "AdInterstitial", "Interstitial");
    Fire(State().events.onInterstitialOpened, "InterstitialOpened");
  });
}

// [SECTION] Rewarded video

bool AdNetwork::IsRewardedVideoAvailable() {
  Record("IsRewardedVideoAvailable");
  return State().rewardedAvailable;
}

void AdNetwork::ShowRewardedVideo() {
  Record("ShowRewardedVideo");
  NetworkState& s = State();
  std::optional<AdError> problem = FullScreenBusy();
  if (!problem && !s.rewardedAvailable) problem = AdError{kErrorNotReady, "No rewarded video is available"};
  if (problem) {
    Answers().NextFrame([e = *problem] { Fire(State().events.onRewardedVideoShowFailed, "RewardedVideoShowFailed", e); });
    return;
  }
  s.fullScreen = ShownAd::RewardedVideo;
  // Starts each video without a reward, whatever an earlier countdown left behind.
  s.rewardEarned = false;
  // The video is used up: its availability drops when it opens, not inside this call.
  Answers().NextFrame([] {
    BuildRewardedVideo();
    Fire(State().events.onRewardedVideoOpened, "RewardedVideoOpened");
    // Comes after the opened event, so a handler of that event still sees the video as available.
    // It stays unavailable until the load begun by Close is filled.
    SetRewardedAvailable(false);
  });
}

AdEvents& AdNetwork::Events() { return State().events; }

// [SECTION] The stand-in's own surface

AdNetworkSettings& AdNetwork::Settings() { return State().settings; }
bool AdNetwork::IsInitialized() { return State().initialized; }
std::optional<bool> AdNetwork::Consent() { return State().consent; }

std::optional<std::string> AdNetwork::MetaData(const std::string& key) {
  const auto& m = State().metaData;
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

ShownAd AdNetwork::Shown() {
  ForgetVanishedViews();
  const NetworkState& s = State();
  // An ad asked for but not yet drawn reports None here, although FullScreenBusy already refuses
  // another show.
  return s.fullScreenRoot ? s.fullScreen : ShownAd::None;
}

bool AdNetwork::IsBannerShown() {
  engine::GameObject* root = State().banner.root.Get();
  // A loaded banner that HideBanner made inactive counts as not shown.
  return root && root->activeSelf();
}

const sdks::CallRecord& AdNetwork::Calls() { return KitCalls().Record(); }
const sdks::CallRecord& AdNetwork::Delivered() { return EventCalls().Record(); }

void AdNetwork::Reset() {
  NetworkState& s = State();
  // The views can be destroyed only while an engine is running; without one their references are
  // simply dropped with the state.
  if (engine::Engine::HasCurrent()) {
    if (engine::GameObject* root = s.banner.root.Get()) engine::Destroy(root);
    if (engine::GameObject* root = s.fullScreenRoot.Get()) engine::Destroy(root);
  }
  s = NetworkState{};
  KitCalls().Reset();
  EventCalls().Reset();
  // Needed because the load ids restart at 0: a queued answer for the old load 1 would otherwise
  // match the first load after the reset.
  Answers().DropAll();
}

}  // namespace adnetwork
