/*
 * Draws alerts, share sheets and permission prompts as dialogs inside the engine, and keeps
 * scheduled notifications in a JSON file. Enqueue puts a dialog in a single queue, ShowNext builds
 * the front one when the screen is free, and Choose closes it, runs the pressed button's action
 * and moves on. Notification methods call EnsureLoaded before they touch the pending list or the
 * permission, and changes are written back through SaveStore. Callbacks come either from a button
 * press or in a later frame through Later.
 */
#include "sdks/nativekit/NativeKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/ui/UiBuild.h"
#include "sdks/common/KitSupport.h"

namespace nativekit {

namespace {

using engine::ui::RectDef;
using Json = nlohmann::ordered_json;

constexpr const char* kNotificationsFile = "notifications.json";
constexpr const char* kCallLogFile = "nativekit.jsonl";
// Above every canvas of the game: a native dialog covers the whole game.
constexpr int kDialogSortingOrder = 30000;

// [SECTION] State

// A dialog waiting for the screen or on it. Each choice closes it and runs its action.
struct Dialog {
  // Ties a button to its dialog: Choose compares this number with the dialog on screen before it
  // acts.
  std::uint64_t id = 0;
  std::string kind;  // the ShownDialog kinds
  std::string title;
  std::string message;
  struct Choice {
    std::string objectName;
    std::string label;
    bool muted = false;  // drawn in grey (a cancel or refusing button)
    std::function<void()> action;
  };
  std::vector<Choice> choices;
  std::string link;  // an address drawn as a link that opens it, the dialog staying
};

struct KitState {
  KitSettings settings;
  std::deque<Dialog> waiting;
  std::optional<Dialog> shown;
  // Turns empty when the dialog's objects are destroyed elsewhere, for example with their engine.
  // That is how ShowNext and Shown notice that a dialog still held in `shown` is no longer
  // visible.
  engine::Ref<engine::GameObject> shownRoot;
  std::uint64_t nextDialogId = 1;

  // The notification store of `folder`, read on first use in that folder.
  bool loaded = false;
  // Remembers which folder the list came from, so an engine with another data folder triggers a
  // new read. SaveStore writes back to this path.
  std::filesystem::path folder;
  NotificationPermissionStatus permission = NotificationPermissionStatus::NotDetermined;
  // Holds at most one entry per identifier when filled by ScheduleNotification; rescheduling moves
  // the entry to the end.
  std::vector<Notification> pending;
  // Callers waiting for the permission prompt on screen (or queued) to be answered.
  std::vector<std::function<void(NotificationPermissionStatus)>> permissionWaiters;
};

KitState& State() {
  static KitState state;
  return state;
}

std::optional<std::filesystem::path> DataFolder() {
  if (!engine::Engine::HasCurrent()) return std::nullopt;
  return engine::Engine::Current().DataFolder();
}

// [SECTION] The record of calls, and answers in a later frame

sdks::LoggedCalls& KitCalls() {
  static sdks::LoggedCalls calls("NativeKit", kCallLogFile);
  return calls;
}

template <class... Args>
void Record(std::string name, const Args&... args) {
  KitCalls().Add(std::move(name), args...);
}

// Answers scheduled before a Reset belong to the process that is gone.
sdks::Answers& KitAnswers() {
  static sdks::Answers answers("NativeKit");
  return answers;
}

void Later(std::function<void()> deliver) { KitAnswers().NextFrame(std::move(deliver)); }

// [SECTION] Dialogs on screen

void ShowNext();
void Choose(std::uint64_t dialogId, std::size_t choice);

engine::ui::ButtonLook ChoiceLook(bool muted) {
  engine::ui::ButtonLook look = muted ? engine::ui::ButtonLook{engine::Rgb(200, 205, 215), engine::Rgb(140, 148, 162),
                                                               engine::Rgb(80, 86, 98), 5, 28, true,
                                                               engine::Color::White(), 46, engine::Rgb(45, 50, 60, 230)}
                                      : engine::ui::ButtonLook::Blue();
  look.labelSize = 46;
  return look;
}

// A centred card over a dimmer that takes every pointer: the title, the message, an
// optional link and the buttons (side by side when two or fewer, else stacked). The
// card is 880 canvas units wide, which fits the 1080 units of a portrait canvas; more
// than five stacked buttons outgrow a landscape one.
engine::GameObject* BuildDialog(const Dialog& d) {
  constexpr float kWidth = 880, kPad = 40, kTitle = 96, kMessage = 220, kLink = 80, kGap = 24;
  // Up to two choices share a row of height 110; three or more are stacked at 88 each with gaps of
  // 16.
  const bool row = d.choices.size() <= 2;
  // Stacked buttons are lower, so that four still fit a landscape canvas (about 980 units high).
  const float button = row ? 110 : 88, buttonGap = row ? kGap : 16;
  // The last stacked button has no gap below it, hence the subtraction: four buttons take 4 * 104
  // - 16 = 400 units.
  const float buttonsHeight = row ? button : float(d.choices.size()) * (button + buttonGap) - buttonGap;
  const float linkHeight = d.link.empty() ? 0 : kLink + kGap;
  // Two buttons without a link give 40 + 96 + 24 + 220 + 24 + 110 + 40 = 554 units; a link adds
  // 104. Four stacked buttons without a link give 844. A new part of the card must be added here
  // and to the steps of y below.
  const float height = kPad + kTitle + kGap + kMessage + kGap + linkHeight + buttonsHeight + kPad;

  engine::GameObject* canvas = engine::ui::CreateCanvas("NativeKit " + d.kind, kDialogSortingOrder);
  // Keeps the dialog alive across a scene change, so it stays up until a button closes it.
  engine::DontDestroyOnLoad(canvas);
  engine::Image* dim = engine::ui::CreateModalPanel(canvas->transform(), "Dimmer");
  engine::Image* card = engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, {kWidth, height}),
                                                engine::Rgb(30, 60, 110, 245));
  engine::Transform* t = card->transform();
  // Offsets grow downwards as negative numbers: the title sits at -40, the message at -160, and
  // the next part at -404. A link takes that place and pushes the buttons to -508.
  float y = -kPad;  // the top edge of the next part (parts hang from the card's top edge)
  engine::ui::CreateText(t, "Title", RectDef::At({0.5f, 1}, {kWidth - 2 * kPad, kTitle}, {0, y}), d.title, 60)
      ->bestFit = true;
  y -= kTitle + kGap;
  engine::Text* message = engine::ui::CreateText(t, "Message", RectDef::At({0.5f, 1}, {kWidth - 2 * kPad, kMessage}, {0, y}),
                                                 d.message, 44);
  message->fontStyle = engine::FontStyle::Normal;
  message->bestFit = true;
  y -= kMessage + kGap;
  if (!d.link.empty()) {
    engine::Button* link = engine::ui::CreateButton(t, d.kind + "Button:Link", RectDef::At({0.5f, 1}, {kWidth - 2 * kPad, kLink}, {0, y}),
                                                    d.link, ChoiceLook(true));
    // The listener needs its own copy, because `d` is a reference to a dialog that may be gone by
    // the time of a click.
    std::string url = d.link;
    link->onClick.AddListener([url] { (void)engine::Application::OpenURL(url); });
    y -= kLink + kGap;
  }
  const float inner = kWidth - 2 * kPad;
  // The inner width is 800, so two buttons get (800 - 24) / 2 = 388 each and are centred at -206
  // and 206. A single button takes the full 800 and is centred at 0.
  const float rowWidth = d.choices.size() == 2 ? (inner - kGap) / 2 : inner;
  for (std::size_t i = 0; i < d.choices.size(); ++i) {
    const Dialog::Choice& c = d.choices[i];
    engine::Vector2 at = row ? engine::Vector2{-inner / 2 + rowWidth / 2 + float(i) * (rowWidth + kGap), y}
                             : engine::Vector2{0, y - float(i) * (button + buttonGap)};
    engine::Button* b = engine::ui::CreateButton(t, c.objectName, RectDef::At({0.5f, 1}, {rowWidth, button}, at), c.label,
                                                 ChoiceLook(c.muted));
    // The listener keeps the number and the index by value, not the dialog, so a late click on an
    // old button is recognised and ignored by Choose.
    const std::uint64_t id = d.id;
    b->onClick.AddListener([id, i] { Choose(id, i); });
  }
  return canvas;
}

void Enqueue(Dialog d) {
  KitState& s = State();
  d.id = s.nextDialogId++;
  s.waiting.push_back(std::move(d));
  // Does nothing while another dialog is up; the new one then waits until Choose reaches it.
  ShowNext();
}

void ShowNext() {
  KitState& s = State();
  // A dialog whose objects went with their engine is gone from the screen.
  if (s.shown && !s.shownRoot) s.shown.reset();
  // Without an engine the queue is kept as it is, and a later Enqueue or Choose tries again.
  if (s.shown || s.waiting.empty() || !engine::Engine::HasCurrent()) return;
  // The dialog is moved into the state before it is built, so its buttons find a matching id when
  // they are pressed.
  s.shown = std::move(s.waiting.front());
  s.waiting.pop_front();
  if (s.shown->kind == "Alert")
    engine::Log::Info("NativeKit: alert \"" + s.shown->title + "\": " + s.shown->message);
  s.shownRoot = BuildDialog(*s.shown);
}

void Choose(std::uint64_t dialogId, std::size_t choice) {
  KitState& s = State();
  if (!s.shown || s.shown->id != dialogId || choice >= s.shown->choices.size()) return;  // a second press
  // The action is taken out first, because resetting `shown` below destroys the choice that holds
  // it.
  std::function<void()> action = std::move(s.shown->choices[choice].action);
  if (engine::GameObject* root = s.shownRoot.Get()) engine::Destroy(root);
  // The screen is marked free before the action runs, so an action that enqueues a dialog, such as
  // Continue on the permission notice, can have it shown at once if nothing else is waiting.
  s.shown.reset();
  s.shownRoot.Reset();
  if (action) action();
  // If the action has already brought up a dialog, this call finds the screen taken and returns.
  ShowNext();
}

// [SECTION] The notification store

const char* const kStatusNames[] = {"NotDetermined", "Denied", "Authorized", "Provisional"};

// Matches exactly, including case. The limit of 4 and the cast rely on kStatusNames having one
// entry per status in the order of the enum.
std::optional<NotificationPermissionStatus> StatusFromName(const std::string& name) {
  for (int i = 0; i < 4; ++i)
    if (name == kStatusNames[i]) return NotificationPermissionStatus(i);
  return std::nullopt;
}

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The problem with an entry of the file, or empty.
std::string ReadNotification(const Json& j, Notification& n) {
  if (!j.is_object()) return "a notification is not an object";
  // Returns false when the key is absent or its value is not a string, and then leaves `out` as it
  // was.
  auto text = [&j](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!text("identifier", n.identifier) || n.identifier.empty()) return "a notification has no identifier";
  if (!text("title", n.title) || !text("body", n.body)) return "notification \"" + engine::Excerpt(n.identifier) + "\" lacks its texts";
  auto interval = j.find("interval");
  auto repeats = j.find("repeats");
  auto at = j.find("scheduledAt");
  // The interval may be written as a whole number or a fraction, but the scheduling time must be
  // an integer. The types are checked first because get would throw on a mismatch.
  if (interval == j.end() || !interval->is_number() || repeats == j.end() || !repeats->is_boolean() || at == j.end() ||
      !at->is_number_integer())
    return "notification \"" + engine::Excerpt(n.identifier) + "\" lacks its trigger";
  n.trigger = {interval->get<double>(), repeats->get<bool>()};
  n.scheduledAt = at->get<long long>();
  if (!std::isfinite(n.trigger.interval) || n.trigger.interval <= 0)
    return "notification \"" + engine::Excerpt(n.identifier) + "\" has no positive interval";
  return {};
}

// Reads the store of the current data folder the first time the kit needs it there. A
// file that is not one the kit wrote is kept aside ("notifications.json.unreadable")
// and the kit starts with nothing pending and the permission not yet asked.
bool EnsureLoaded() {
  KitState& s = State();
  std::optional<std::filesystem::path> folder = DataFolder();
  // This is the one case that returns false: no engine, hence no folder. A damaged file still
  // returns true, with an empty list.
  if (!folder) return false;
  // The file is read once per folder; later calls work on the list in memory, so edits made to the
  // file meanwhile are not noticed.
  if (s.loaded && s.folder == *folder) return true;
  // Set before reading, so a file that fails is reported and put aside once and not on each call.
  s.loaded = true;
  s.folder = *folder;
  s.permission = NotificationPermissionStatus::NotDetermined;
  s.pending.clear();
  const std::filesystem::path file = *folder / kNotificationsFile;
  engine::Result<std::string> text = engine::ReadFile(file, engine::FileKind::Preferences);
  // A missing file is the normal first run: the defaults set above stand and nothing is logged.
  if (!text && text.error().code == std::errc::no_such_file_or_directory) return true;
  std::string problem;
  // Entries and permission are collected in locals and copied to the state once the whole file has
  // passed, so a half-read file leaves no trace there.
  std::vector<Notification> read;
  NotificationPermissionStatus permission = NotificationPermissionStatus::NotDetermined;
  if (!text) {
    problem = text.error().message;
  } else {
    // With exceptions off, bad text yields a discarded value. It is not an object, so both lookups
    // below fall back to end() and the chain of checks names the problem.
    Json j = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    auto status = j.is_object() ? j.find("permission") : j.end();
    auto list = j.is_object() ? j.find("notifications") : j.end();
    if (j.is_discarded())
      problem = "the text is not valid JSON";
    else if (!j.is_object() || list == j.end() || !list->is_array())
      problem = "the text is not an object with a list of notifications";
    else if (status == j.end() || !status->is_string() || !StatusFromName(status->get<std::string>()))
      problem = "the permission state is missing or unknown";
    else
      permission = *StatusFromName(status->get<std::string>());
    // The list is dereferenced only while `problem` is empty, which means the checks above found
    // an array. The first bad entry ends the loop and rejects the whole file.
    for (std::size_t i = 0; problem.empty() && i < list->size(); ++i) {
      // An entry scheduled at 1000 with an interval of 300 is kept while the clock is below 1300
      // and left out from 1300 on. A repeating entry is kept whatever the time.
      Notification n;
      problem = ReadNotification((*list)[i], n);
      // A one-time notification whose moment has passed has been delivered.
      if (problem.empty() && (n.trigger.repeats || double(n.scheduledAt) + n.trigger.interval > double(NowSeconds())))
        read.push_back(std::move(n));
    }
  }
  if (problem.empty()) {
    s.permission = permission;
    s.pending = std::move(read);
    return true;
  }
  // Moving the file away keeps its contents from being overwritten by the next SaveStore, which
  // writes to the same name.
  engine::Result<std::filesystem::path> aside = engine::SetFileAside(file, "unreadable");
  engine::Log::Warning("NativeKit: the notifications in " + file.string() + " are unreadable and start empty (" + problem +
                       "); " + (aside ? "the file was kept as " + aside->string() : "it could not be set aside: " + aside.error().message));
  return true;
}

// EnsureLoaded must have succeeded before, since it sets the folder used here. The whole store is
// rewritten each time, permission included.
engine::Status SaveStore() {
  const KitState& s = State();
  Json j;
  j["permission"] = kStatusNames[int(s.permission)];
  j["notifications"] = Json::array();
  for (const Notification& n : s.pending)
    j["notifications"].push_back({{"identifier", n.identifier},
                                  {"title", n.title},
                                  {"body", n.body},
                                  {"interval", n.trigger.interval},
                                  {"repeats", n.trigger.repeats},
                                  {"scheduledAt", n.scheduledAt}});
  // The replace handler turns invalid UTF-8 into replacement characters; by default dump would
  // throw on such text.
  return engine::WriteFileAtomically(s.folder / kNotificationsFile,
                                     j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

void SaveStoreOrLog() {
  if (engine::Status saved = SaveStore(); !saved)
    engine::Log::Error("NativeKit: the notifications could not be stored: " + saved.error().message);
}

void AnswerPermission(NotificationPermissionStatus status) {
  KitState& s = State();
  s.permission = status;
  SaveStoreOrLog();
  // The list is moved to a local before the calls, because a callback may request permission again
  // and change it. The new status is already set by then, so such a request gets the decision and
  // no second prompt.
  std::vector<std::function<void(NotificationPermissionStatus)>> waiters = std::move(s.permissionWaiters);
  s.permissionWaiters.clear();
  for (auto& w : waiters)
    if (w) w(status);
}

bool PermissionPromptPending() {
  const KitState& s = State();
  // The prefix covers both the notice and the prompt it leads to, so a request made during either
  // step counts as pending.
  auto isPrompt = [](const Dialog& d) { return d.kind.starts_with("Permission"); };
  return (s.shown && s.shownRoot && isPrompt(*s.shown)) || std::any_of(s.waiting.begin(), s.waiting.end(), isPrompt);
}

void EnqueuePermissionPrompt() {
  const std::string& product = engine::Application::productName();
  Dialog d;
  d.kind = "Permission";
  d.title = "\"" + product + "\" Would Like to Send You Notifications";
  d.message = "Notifications may include alerts, sounds and icon badges. These can be configured in Settings.";
  // Both choices end in AnswerPermission, which runs inside the button press and answers the
  // waiting callers directly, not in a later frame.
  d.choices.push_back({"PermissionButton:DontAllow", "Don't Allow", true,
                       [] { AnswerPermission(NotificationPermissionStatus::Denied); }});
  d.choices.push_back({"PermissionButton:Allow", "Allow", false,
                       [] { AnswerPermission(NotificationPermissionStatus::Authorized); }});
  Enqueue(std::move(d));
}

// Joins the names of the options that are on, so alert and badge give "Alert|Badge" and no options
// give an empty string.
std::string OptionNames(const NotificationPermissionOptions& o) {
  std::string out;
  auto add = [&out](bool on, const char* name) {
    if (!on) return;
    if (!out.empty()) out += "|";
    out += name;
  };
  add(o.alert, "Alert");
  add(o.sound, "Sound");
  add(o.badge, "Badge");
  add(o.providesAppNotificationSettings, "ProvidesAppNotificationSettings");
  add(o.provisional, "Provisional");
  return out;
}

// Why the kit refuses to schedule the notification, or empty.
std::string ScheduleProblem(const Notification& n) {
  if (n.identifier.empty()) return "The notification has no identifier.";
  // The finite check is needed because NaN would pass a plain comparison with 0.
  if (!std::isfinite(n.trigger.interval) || n.trigger.interval <= 0) return "The time interval must be greater than 0.";
  // A repeating interval of 59 is refused and 60 is accepted; a one-time notification may be
  // shorter.
  if (n.trigger.repeats && n.trigger.interval < 60) return "The time interval must be at least 60 seconds if repeating.";
  return {};
}

}  // namespace

// [SECTION] AlertDialog

AlertDialog AlertDialog::CreateInstance() {
  Record("AlertDialog.CreateInstance");
  return AlertDialog();
}

void AlertDialog::SetTitle(std::string title) {
  Record("AlertDialog.SetTitle", title);
  title_ = std::move(title);
}

void AlertDialog::SetMessage(std::string message) {
  Record("AlertDialog.SetMessage", message);
  message_ = std::move(message);
}

void AlertDialog::AddButton(std::string label, std::function<void()> onClick) {
  Record("AlertDialog.AddButton", label);
  buttons_.push_back({std::move(label), false, std::move(onClick)});
}

void AlertDialog::AddCancelButton(std::string label, std::function<void()> onClick) {
  Record("AlertDialog.AddCancelButton", label);
  buttons_.push_back({std::move(label), true, std::move(onClick)});
}

void AlertDialog::Show() {
  Record("AlertDialog.Show");
  Dialog d;
  d.kind = "Alert";
  d.title = title_;
  d.message = message_;
  // Labels and actions are copied, so the dialog does not depend on this object, which may go out
  // of scope while the dialog is up or waiting.
  for (const Button& b : buttons_) d.choices.push_back({"AlertButton:" + b.label, b.label, b.isCancel, b.onClick});
  // A dialog without buttons could never be closed: it gets the platform's "OK".
  if (d.choices.empty()) d.choices.push_back({"AlertButton:OK", "OK", true, {}});
  Enqueue(std::move(d));
}

// [SECTION] ShareSheet

ShareSheet ShareSheet::CreateInstance() {
  Record("ShareSheet.CreateInstance");
  return ShareSheet();
}

void ShareSheet::AddText(std::string text) {
  Record("ShareSheet.AddText", text);
  texts_.push_back(std::move(text));
}

void ShareSheet::AddURL(std::string url) {
  Record("ShareSheet.AddURL", url);
  urls_.push_back(std::move(url));
}

void ShareSheet::SetCompletionCallback(std::function<void(ShareSheetResult)> callback) {
  Record("ShareSheet.SetCompletionCallback");
  callback_ = std::move(callback);
}

void ShareSheet::Show() {
  Record("ShareSheet.Show");
  // Copied to a local so that the lambdas below do not capture `this`; they can run after the
  // sheet object has gone.
  std::function<void(ShareSheetResult)> callback = callback_;
  auto answer = [callback](ShareSheetResult r) {
    if (callback) callback(r);
  };
  const std::optional<ShareSheetResult> preset = State().settings.shareAnswer;
  // A preset answer wins even when there is something to share. An empty sheet without a preset
  // reports Unknown, and in both cases no dialog appears.
  if (preset || (texts_.empty() && urls_.empty())) {
    const ShareSheetResult r = preset.value_or(ShareSheetResult::Unknown);
    Later([answer, r] { answer(r); });
    return;
  }
  Dialog d;
  d.kind = "ShareSheet";
  d.title = "Share";
  // Texts are joined with line breaks and none at the start, so "a" and "b" become two lines of
  // the message.
  for (const std::string& text : texts_) d.message += (d.message.empty() ? "" : "\n") + text;
  if (!urls_.empty()) d.link = urls_.front();
  d.choices.push_back({"ShareSheetButton:Cancel", "Cancel", true, [answer] { answer(ShareSheetResult::Cancelled); }});
  d.choices.push_back({"ShareSheetButton:Share", "Share", false, [answer] { answer(ShareSheetResult::Done); }});
  Enqueue(std::move(d));
}

// [SECTION] NotificationServices

const char* NotificationPermissionStatusName(NotificationPermissionStatus status) { return kStatusNames[int(status)]; }

void NotificationServices::CancelAllScheduledNotifications() {
  Record("NotificationServices.CancelAllScheduledNotifications");
  if (!EnsureLoaded()) return;
  State().pending.clear();
  SaveStoreOrLog();
}

void NotificationServices::GetSettings(std::function<void(const NotificationSettings&)> callback) {
  Record("NotificationServices.GetSettings");
  // The permission is read when the answer is delivered, so a decision made between the call and
  // the next frame is included.
  Later([callback = std::move(callback)] {
    EnsureLoaded();
    if (callback) callback(NotificationSettings{State().permission});
  });
}

void NotificationServices::RequestPermission(const NotificationPermissionOptions& options, bool showPrePermissionNotice,
                                             std::function<void(NotificationPermissionStatus)> callback) {
  Record("NotificationServices.RequestPermission", OptionNames(options), showPrePermissionNotice);
  if (!EnsureLoaded()) return;
  KitState& s = State();
  if (s.permission == NotificationPermissionStatus::NotDetermined) {
    // A provisional request is granted without a dialog and takes precedence over the preset
    // answer. A preset of NotDetermined counts as no preset and leads to the prompt.
    std::optional<NotificationPermissionStatus> decided =
        options.provisional ? NotificationPermissionStatus::Provisional : s.settings.permissionAnswer;
    if (decided && *decided != NotificationPermissionStatus::NotDetermined) {
      s.permission = *decided;
      SaveStoreOrLog();
    }
  }
  // Decided: the platform asks once and answers the decision from then on.
  if (s.permission != NotificationPermissionStatus::NotDetermined) {
    Later([callback = std::move(callback)] {
      if (callback) callback(State().permission);
    });
    return;
  }
  // Callers left waiting by a prompt that went with its engine are not answered.
  if (!PermissionPromptPending()) s.permissionWaiters.clear();
  // Taken before this caller is added: a list that is not empty means an earlier request has put
  // up a prompt. An empty callback is added too, since its entry still marks the prompt as
  // pending; AnswerPermission skips it when calling.
  const bool promptPending = !s.permissionWaiters.empty();
  s.permissionWaiters.push_back(std::move(callback));
  if (promptPending) return;  // answered with the prompt already up or waiting
  if (!showPrePermissionNotice) {
    EnqueuePermissionPrompt();
    return;
  }
  // The notice comes first, and its Continue button enqueues the real prompt. The callers stay in
  // the waiting list through both steps and are answered once, by the prompt.
  Dialog notice;
  notice.kind = "PermissionNotice";
  notice.title = "Stay in the Loop";
  notice.message = engine::Application::productName() +
                   " would like to remind you when it is time to play. You can change this in Settings at any time.";
  notice.choices.push_back({"PermissionButton:Continue", "Continue", false, [] { EnqueuePermissionPrompt(); }});
  Enqueue(std::move(notice));
}

Notification NotificationServices::CreateNotification(std::string identifier, std::string title, std::string body,
                                                      TimeIntervalTrigger trigger) {
  Record("NotificationServices.CreateNotification", identifier, title, body, trigger.interval, trigger.repeats);
  // The scheduling time stays 0 here; ScheduleNotification stamps its own copy, so the caller's
  // object keeps the 0.
  return Notification{std::move(identifier), std::move(title), std::move(body), trigger, 0};
}

void NotificationServices::ScheduleNotification(const Notification& notification,
                                                std::function<void(const ScheduleResult&)> callback) {
  Record("NotificationServices.ScheduleNotification", notification.identifier, notification.title, notification.body,
         notification.trigger.interval, notification.trigger.repeats);
  ScheduleResult result;
  // The notification itself is checked before the store, so an invalid one gets its specific error
  // even when no engine is running.
  if (std::string problem = ScheduleProblem(notification); !problem.empty()) {
    result.error = problem;
  } else if (!EnsureLoaded()) {
    result.error = "The notification service is not running.";
  } else {
    KitState& s = State();
    // Kept for the rollback below: if saving fails, the old list returns, and memory does not
    // claim a notification that the file lacks.
    std::vector<Notification> before = s.pending;
    // A notification with the same identifier is replaced, and its interval starts afresh from the
    // new scheduling time.
    std::erase_if(s.pending, [&](const Notification& n) { return n.identifier == notification.identifier; });
    Notification n = notification;
    n.scheduledAt = NowSeconds();
    s.pending.push_back(std::move(n));
    if (engine::Status saved = SaveStore(); !saved) {
      s.pending = std::move(before);
      result.error = "The notification could not be stored: " + saved.error().message;
    }
  }
  // Success and failure take the same path, so the callback does not run inside this call. The
  // result is captured by value because the local is gone by then.
  Later([callback = std::move(callback), result] {
    if (callback) callback(result);
  });
}

// [SECTION] NativeKit

void NativeKit::RequestStoreReview() { Record("RequestStoreReview"); }

KitSettings& NativeKit::Settings() { return State().settings; }

std::optional<ShownDialog> NativeKit::Shown() {
  const KitState& s = State();
  if (!s.shown || !s.shownRoot) return std::nullopt;
  ShownDialog out{s.shown->kind, s.shown->title, s.shown->message, {}};
  // The link is listed before the choices, using the same object name that BuildDialog gives it;
  // the two must stay in step.
  if (!s.shown->link.empty()) out.buttonObjects.push_back(s.shown->kind + "Button:Link");
  for (const Dialog::Choice& c : s.shown->choices) out.buttonObjects.push_back(c.objectName);
  return out;
}

std::vector<Notification> NativeKit::PendingNotifications() {
  if (!EnsureLoaded()) return {};
  return State().pending;
}

const sdks::CallRecord& NativeKit::Calls() { return KitCalls().Record(); }

void NativeKit::Reset() {
  KitState& s = State();
  // The dialog's objects are destroyed while the reference is still held, since the assignment
  // below clears it.
  if (engine::Engine::HasCurrent())
    if (engine::GameObject* root = s.shownRoot.Get()) engine::Destroy(root);
  // Waiting dialogs and permission callers are discarded without being answered. The notification
  // file stays on disk and is read again on next use.
  s = KitState{};
  KitCalls().Reset();
  // Answers live outside KitState, so those still on their way have to be dropped separately.
  KitAnswers().DropAll();
}

}  // namespace nativekit
