/*
 * Keeps the social kit's settings, start state and overlay in one function-local static that the
 * static calls share. Setters fill the id and label lists, and Init queues a step for the next
 * frame that decides from the first app id whether the kit has started. ActivateApp and
 * OpenOverlay refuse until that step has succeeded. The overlay reports its visibility through the
 * callback given to Init. Game-facing calls are recorded on entry, so refused ones are in the
 * record too; OpenOverlay and the plain getters record nothing.
 */
#include "sdks/social/Social.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UiBuild.h"
#include "sdks/common/KitSupport.h"

namespace social {

namespace {

using engine::ui::RectDef;

constexpr const char* kKit = "Social";
// Over the game and its ads, under the native-services kit's dialogs (30000).
constexpr int kOverlaySortingOrder = 29800;
// Valid indexes are 0 to 63; SetAt warns about others and drops the value.
constexpr int kMaxIndex = 64;  // more app labels or ids than a project ever has

struct SdkState {
  std::vector<std::string> appLabels;
  std::vector<std::string> appIds;
  std::string keystorePath;
  bool initialized = false;
  int activations = 0;
  std::function<void(bool)> onHideUnity;
  engine::Ref<engine::GameObject> overlay;
};

SdkState& State() {
  static SdkState state;
  return state;
}

sdks::LoggedCalls& KitCalls() {
  static sdks::LoggedCalls calls(kKit, "social.jsonl");
  return calls;
}

sdks::Answers& Answers() {
  static sdks::Answers answers(kKit);
  return answers;
}

template <class... Args>
void Record(std::string name, const Args&... args) {
  KitCalls().Add(std::move(name), args...);
}

// The range check comes before the casts, since a negative index would turn into a huge size.
void SetAt(std::vector<std::string>& list, int index, std::string value, const char* what) {
  if (index < 0 || index >= kMaxIndex) {
    engine::Log::Warning(std::string("Social: no ") + what + " at index " + std::to_string(index));
    return;
  }
  // Gaps are filled with empty strings: index 2 on an empty list makes three entries, the first
  // two empty.
  if (list.size() <= std::size_t(index)) list.resize(std::size_t(index) + 1);
  list[std::size_t(index)] = std::move(value);
}

// Calls a copy, so a callback that runs Init again, and so replaces onHideUnity, does not destroy
// the function being run.
void TellVisibility(bool isGameShown) {
  std::function<void(bool)> callback = State().onHideUnity;
  if (callback) callback(isGameShown);
}

void CloseOverlay() {
  SdkState& s = State();
  engine::GameObject* root = s.overlay.Get();
  if (!root) return;
  engine::Destroy(root);
  // Cleared before the callback runs, so the game already sees IsOverlayShown() as false there and
  // may open a new overlay.
  s.overlay.Reset();
  TellVisibility(true);
}

}  // namespace

void Social::SetAppLabel(int index, std::string label) {
  // Recorded first, because the next line moves the label away.
  Record("SetAppLabel", index, label);
  SetAt(State().appLabels, index, std::move(label), "app label");
}

void Social::SetAppId(int index, std::string appId) {
  Record("SetAppId", index, appId);
  SetAt(State().appIds, index, std::move(appId), "app id");
}

void Social::SetAndroidKeystorePath(std::string path) {
  Record("SetAndroidKeystorePath", path);
  State().keystorePath = std::move(path);
}

bool Social::IsInitialized() {
  Record("IsInitialized");
  return State().initialized;
}

void Social::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
  Record("Init");
  SdkState& s = State();
  s.onHideUnity = std::move(onHideUnity);
  Answers().NextFrame([onInitComplete = std::move(onInitComplete)] {
    SdkState& st = State();
    if (!st.initialized) {
      // Read when the answer runs, so an id set after Init but before that frame still counts.
      // Only index 0 matters: setting just index 1 leaves an empty entry 0 and the start fails.
      // Once true, the flag stays so until Reset.
      st.initialized = !st.appIds.empty() && !st.appIds.front().empty();
      if (!st.initialized) engine::Log::Warning("Social: no app id is set; the SDK does not start");
    }
    if (onInitComplete) onInitComplete();
  });
}

void Social::ActivateApp() {
  Record("ActivateApp");
  SdkState& s = State();
  if (!s.initialized) {
    engine::Log::Warning("Social: ActivateApp before the SDK started; nothing is reported");
    return;
  }
  ++s.activations;
}

void Social::OpenOverlay(std::string title) {
  SdkState& s = State();
  if (!s.initialized || !engine::Engine::HasCurrent()) {
    engine::Log::Warning("Social: the overlay needs a started SDK");
    return;
  }
  // A second call while the overlay is up changes nothing; the first title stays.
  if (s.overlay) return;
  engine::GameObject* canvas = engine::ui::CreateCanvas("Social Overlay", kOverlaySortingOrder);
  engine::DontDestroyOnLoad(canvas);
  engine::Image* dim = engine::ui::CreateModalPanel(canvas->transform(), "SocialOverlay", engine::Rgb(10, 20, 40, 200));
  engine::Image* card = engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, {880, 520}),
                                                engine::Rgb(59, 89, 152, 250));
  engine::Text* text = engine::ui::CreateText(card->transform(), "Title", RectDef::At({0.5f, 1}, {800, 200}, {0, -60}), title, 60);
  text->bestFit = true;
  engine::Button* close = engine::ui::CreateButton(card->transform(), "SocialCloseButton",
                                                   RectDef::At({0.5f, 0}, {400, 110}, {0, 60}), "Close",
                                                   engine::ui::ButtonLook::Blue());
  close->onClick.AddListener([] { CloseOverlay(); });
  s.overlay = canvas;
  Answers().NextFrame([] {
    // Checked again because the overlay may have been closed before this frame; the game is then
    // not told that it is hidden.
    if (State().overlay) TellVisibility(false);
  });
}

bool Social::IsOverlayShown() { return bool(State().overlay); }
std::vector<std::string> Social::AppLabels() { return State().appLabels; }
std::vector<std::string> Social::AppIds() { return State().appIds; }
std::string Social::AndroidKeystorePath() { return State().keystorePath; }
int Social::Activations() { return State().activations; }
const sdks::CallRecord& Social::Calls() { return KitCalls().Record(); }

void Social::Reset() {
  SdkState& s = State();
  // Destroys the overlay directly instead of through CloseOverlay, so the game's visibility
  // callback is not run during a reset.
  if (engine::Engine::HasCurrent())
    if (engine::GameObject* root = s.overlay.Get()) engine::Destroy(root);
  s = SdkState{};
  KitCalls().Reset();
  // Without this, an Init still waiting would run its completion callback against the fresh state.
  Answers().DropAll();
}

}  // namespace social
