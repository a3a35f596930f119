/*
 * Plays the player's part against NativeKit's dialogs, share sheet, permission prompts and
 * notification scheduling by clicking buttons by object name in a headless engine. Answers arrive
 * through callbacks in a later frame, so a test makes a call, steps the engine and then reads what
 * the callback stored. The kit's state is static, while permission and pending notifications live
 * in a JSON file in the data folder. Booting again on the same folder therefore acts as a restart
 * of the game and shows what was really stored.
 */
#include "sdks/nativekit/NativeKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTesting.h"
#include "tests/support/CallMatchers.h"

using nativekit::AlertDialog;
using nativekit::NativeKit;
using nativekit::Notification;
using nativekit::NotificationPermissionStatus;
using nativekit::NotificationServices;
using nativekit::ScheduleResult;
using nativekit::ShareSheet;
using nativekit::ShareSheetResult;
using Status = nativekit::NotificationPermissionStatus;

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, which the wait for the address opener relies
// on. Binary mode keeps the bytes unchanged for exact comparison.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content; the file is closed on return, so a Boot straight afterwards reads
// the full text.
void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh kit in a fresh data folder; the data folder may be kept for a restart.
class NativeKitTest : public ::testing::Test {
 protected:
  NativeKitTest() { Boot(); }
  // The engine stops first, then the kit forgets its state, and the folder goes last, when no
  // engine is using it. The error code overload keeps a failed removal from throwing out of a
  // destructor.
  ~NativeKitTest() override {
    h.reset();
    NativeKit::Reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // An engine on `folder`, as after a restart of the game: the kit starts afresh.
  void Boot() {
    // The old engine must be gone before the next is made. Assigning the new one directly would
    // construct it while the old one was still alive.
    h.reset();
    NativeKit::Reset();
    engine::EngineDef def;
    def.dataDir = folder;
    h = std::make_unique<engine::Harness>(def);
  }

  // True means that the button was found and clicked and one frame has passed. It does not mean
  // that the handler ran: a click on a button behind a modal dialog also returns true.
  bool Click(const std::string& objectName) {
    if (!engine::ui::ClickButton(objectName)) return false;
    h->Step();
    return true;
  }

  fs::path NotificationsFile() const { return folder / "notifications.json"; }

  // The default is a daily reminder, 86400 seconds. It is built through CreateNotification, so
  // each use also adds an entry to the kit's record of calls.
  static Notification Reminder(std::string id, std::string body, double interval = 86400, bool repeats = true) {
    return NotificationServices::CreateNotification(std::move(id), "Boat Shooter", std::move(body), {interval, repeats});
  }

  // Schedules and waits for the answer.
  ScheduleResult Schedule(const Notification& n) {
    // The callback writes to this local, so the answer has to come within the single Step below,
    // before the function returns. If none comes, the caller gets a result carrying the error "no
    // answer".
    std::optional<ScheduleResult> result;
    NotificationServices::ScheduleNotification(n, [&result](const ScheduleResult& r) { result = r; });
    EXPECT_FALSE(result) << "answered inside the call";
    h->Step();
    EXPECT_TRUE(result) << "no answer in the next frame";
    return result.value_or(ScheduleResult{"no answer"});
  }

  // Asks for permission; the answer (the next frame's, or the player's later) lands in `permission`.
  std::optional<Status>& RequestPermission(bool notice) {
    // The answer goes into a member because a prompt may be answered long after this function has
    // returned. Callers that keep the returned reference see it fill in after a later click.
    // Clearing it first keeps an earlier answer from passing as the new one.
    permission.reset();
    nativekit::NotificationPermissionOptions options{.alert = true, .sound = true, .badge = true,
                                                     .providesAppNotificationSettings = true};
    NotificationServices::RequestPermission(options, notice, [this](Status s) { permission = s; });
    EXPECT_FALSE(permission) << "answered inside the call";
    h->Step();
    return permission;
  }

  // Made once per test and initialised before the constructor body calls Boot, so each Boot within
  // a test works on the same folder.
  fs::path folder = engine::MakeTempFolder("nativekit-");
  std::optional<Status> permission;
  // Held by pointer so that a test can stop the engine and start another halfway through.
  std::unique_ptr<engine::Harness> h;
};

// [SECTION] Alert dialogs

TEST_F(NativeKitTest, AlertShowsItsButtonsInOrderAndRunsTheClickedOne) {
  std::vector<std::string> ran;
  AlertDialog dialog = AlertDialog::CreateInstance();
  dialog.SetTitle("Confirm your purchase");
  dialog.SetMessage("Do you want to buy Shield for 100 Coins?");
  dialog.AddButton("Purchase", [&ran] { ran.push_back("Purchase"); });
  dialog.AddCancelButton("Cancel", [&ran] { ran.push_back("Cancel"); });
  dialog.Show();

  EXPECT_TRUE(testsupport::CallsAre(NativeKit::Calls(), {{"AlertDialog.CreateInstance", {}},
                                                         {"AlertDialog.SetTitle", {"Confirm your purchase"}},
                                                         {"AlertDialog.SetMessage", {"Do you want to buy Shield for 100 Coins?"}},
                                                         {"AlertDialog.AddButton", {"Purchase"}},
                                                         {"AlertDialog.AddCancelButton", {"Cancel"}},
                                                         {"AlertDialog.Show", {}}}));
  EXPECT_TRUE(h->log().Contains(engine::LogLevel::Info, "Confirm your purchase"));
  EXPECT_TRUE(h->log().Contains(engine::LogLevel::Info, "Do you want to buy Shield for 100 Coins?"));
  // The dialog counts as shown right after Show, before a frame has passed.
  std::optional<nativekit::ShownDialog> shown = NativeKit::Shown();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->kind, "Alert");
  EXPECT_EQ(shown->buttonObjects, (std::vector<std::string>{"AlertButton:Purchase", "AlertButton:Cancel"}));
  // Drawn left to right in that order.
  h->Step();
  EXPECT_LT(engine::ui::ScreenCenter("AlertButton:Purchase")->x, engine::ui::ScreenCenter("AlertButton:Cancel")->x);

  ASSERT_TRUE(Click("AlertButton:Purchase"));
  EXPECT_EQ(ran, std::vector<std::string>{"Purchase"});
  EXPECT_FALSE(NativeKit::Shown());
  // Shown() is already empty after the frame of the click; the objects are looked for one frame
  // later.
  h->Step();
  EXPECT_FALSE(engine::GameObject::Find("AlertButton:Cancel")) << "the dialog left the screen";
}

TEST_F(NativeKitTest, AlertsWaitTheirTurnAndTheModalKeepsTheGameUnreachable) {
  // A game button behind the dialog.
  engine::GameObject* canvas = engine::ui::CreateCanvas("Game");
  int gamePresses = 0;
  // The button fills its canvas, so a press on it would count if the dialog let it through.
  engine::ui::CreateButton(canvas->transform(), "Play", engine::ui::RectDef::Fill(), "Play")
      ->onClick.AddListener([&gamePresses] { ++gamePresses; });

  std::vector<std::string> closed;
  // Both dialogs are shown without a frame between them, so the second has to wait. The title is
  // captured by value because the loop variable is gone by the time the button is clicked.
  for (const char* title : {"Purchase Failed", "Player Unlocked"}) {
    AlertDialog d = AlertDialog::CreateInstance();
    d.SetTitle(title);
    d.SetMessage("message");
    d.AddCancelButton("Ok", [&closed, title] { closed.push_back(title); });
    d.Show();
  }
  h->Step();
  // The click itself succeeds, but the press does not reach the game's handler while a dialog is
  // up.
  ASSERT_TRUE(Click("Play"));
  EXPECT_EQ(gamePresses, 0) << "presses outside the dialog are swallowed";
  EXPECT_EQ(NativeKit::Shown()->title, "Purchase Failed");
  ASSERT_TRUE(Click("AlertButton:Ok"));
  // Closing the first dialog brings up the next within the frame that Click steps.
  EXPECT_EQ(NativeKit::Shown()->title, "Player Unlocked");
  ASSERT_TRUE(Click("AlertButton:Ok"));
  EXPECT_EQ(closed, (std::vector<std::string>{"Purchase Failed", "Player Unlocked"}));
  EXPECT_FALSE(NativeKit::Shown());
  ASSERT_TRUE(Click("Play"));
  EXPECT_EQ(gamePresses, 1);
}

TEST_F(NativeKitTest, AlertCardFitsLandscapeAndPortraitScreens) {
  struct Case {
    int width, height;
    int buttons;
  };
  // The sizes cover wide and tall screens, and four buttons are tried in both orientations, where
  // they are most likely to run out of room.
  const Case cases[] = {{1280, 720, 1}, {1280, 720, 2}, {720, 1280, 2}, {1080, 2340, 2}, {720, 1280, 4}, {2340, 1080, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", buttons " + std::to_string(c.buttons));
    engine::Screen::SetResolution(c.width, c.height);
    AlertDialog d = AlertDialog::CreateInstance();
    d.SetTitle("Share Successfull");
    d.SetMessage("Thank you for sharing our game.");
    // The buttons get no callback; clicking one still closes the dialog.
    for (int i = 0; i < c.buttons; ++i) d.AddButton("Choice " + std::to_string(i));
    d.Show();
    h->Step();
    const engine::Rect screen{0, 0, float(c.width), float(c.height)};
    // Allows half a pixel on each side for rounding: a left edge at -0.4 still counts as inside a
    // screen that starts at 0, one at -0.6 does not.
    auto inside = [](const engine::Rect& outer, const engine::Rect& r) {
      return r.x >= outer.x - 0.5f && r.y >= outer.y - 0.5f && r.x + r.width <= outer.x + outer.width + 0.5f &&
             r.y + r.height <= outer.y + outer.height + 0.5f;
    };
    engine::GameObject* card = engine::GameObject::Find("Card");
    ASSERT_NE(card, nullptr);
    engine::Rect cardRect = card->GetComponent<engine::UiRect>()->screenRect();
    EXPECT_TRUE(inside(screen, cardRect));
    // On a 1280 pixel wide screen the middle of the card must lie within one pixel of 640.
    EXPECT_NEAR(cardRect.x + cardRect.width / 2, c.width / 2.0f, 1.0f) << "centred";
    for (const char* part : {"Title", "Message"})
      EXPECT_TRUE(inside(cardRect, engine::GameObject::Find(part)->GetComponent<engine::UiRect>()->screenRect())) << part;
    for (int i = 0; i < c.buttons; ++i) {
      engine::GameObject* b = engine::GameObject::Find("AlertButton:Choice " + std::to_string(i));
      ASSERT_NE(b, nullptr);
      engine::Rect r = b->GetComponent<engine::UiRect>()->screenRect();
      EXPECT_TRUE(inside(cardRect, r)) << i << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // Closes this dialog before the next case. Otherwise the next one would wait behind it and the
    // lookup by name would find the old card.
    ASSERT_TRUE(Click("AlertButton:Choice 0"));
  }
}

// [SECTION] Share sheet

TEST_F(NativeKitTest, ShareSheetReportsWhatThePlayerChose) {
  struct Case {
    const char* name;
    std::optional<ShareSheetResult> preset;  // the kit's own answer instead of the player's
    // Null means that no sheet may appear, because the kit answers by itself in the next frame.
    const char* click;                       // the button the player presses, if shown
    bool empty;
    ShareSheetResult expected;
  };
  const Case cases[] = {
      {"shared", std::nullopt, "ShareSheetButton:Share", false, ShareSheetResult::Done},
      {"cancelled", std::nullopt, "ShareSheetButton:Cancel", false, ShareSheetResult::Cancelled},
      {"answered by the setting", ShareSheetResult::Done, nullptr, false, ShareSheetResult::Done},
      {"nothing to share", std::nullopt, nullptr, true, ShareSheetResult::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in each case, so a preset answer does not carry over to the case after it.
    NativeKit::Settings().shareAnswer = c.preset;
    std::vector<ShareSheetResult> results;
    ShareSheet sheet = ShareSheet::CreateInstance();
    if (!c.empty) {
      sheet.AddText("Boat Shooter\n Get this game now , It is awesome !");
      sheet.AddURL("https://play.example.com/store/apps/details?id=boat");
    }
    sheet.SetCompletionCallback([&results](ShareSheetResult r) { results.push_back(r); });
    sheet.Show();
    EXPECT_TRUE(results.empty()) << "answered inside the call";
    // After this frame the sheet is either up and waiting for the player or already answered. An
    // empty sheet is answered with Unknown and is not shown.
    h->Step();
    if (c.click) {
      ASSERT_TRUE(NativeKit::Shown());
      // The message is the added text alone; the address is not part of it.
      EXPECT_EQ(NativeKit::Shown()->message, "Boat Shooter\n Get this game now , It is awesome !");
      EXPECT_TRUE(results.empty()) << "no answer before the player's";
      ASSERT_TRUE(Click(c.click));
    } else {
      EXPECT_FALSE(NativeKit::Shown());
    }
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(results, std::vector<ShareSheetResult>{c.expected});
  }
  EXPECT_TRUE(testsupport::NamesInclude(NativeKit::Calls(), {"ShareSheet.CreateInstance", "ShareSheet.AddText", "ShareSheet.AddURL",
                                                             "ShareSheet.SetCompletionCallback", "ShareSheet.Show"}));
}

TEST_F(NativeKitTest, ShareSheetOpensItsAddressThroughTheEnginesOpener) {
  // The opener is a script that writes down the one argument it was given.
  const fs::path opened = folder / "opened.txt";
  const fs::path opener = folder / "opener.sh";
  // The script prints its argument without a trailing newline, so the file can be compared with
  // the address as it is.
  WriteText(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
  // Without the execute permission the script could not be started as a program.
  fs::permissions(opener, fs::perms::owner_all);
  // The opener is a static setting shared with other tests, so the old value is kept and put back
  // below.
  const std::string previous = engine::Application::urlOpener;
  engine::Application::urlOpener = opener.string();

  ShareSheet sheet = ShareSheet::CreateInstance();
  sheet.AddText("Boat Shooter");
  // A shell would split this address at each ampersand, run the $(id) part and strip the quotes.
  // It arrives unchanged only if it is passed straight to the program as one argument.
  sheet.AddURL("https://example.com/boat?a=1&b=$(id)&c='q'");
  sheet.Show();
  h->Step();
  ASSERT_TRUE(Click("ShareSheetButton:Link"));
  // The opener runs as a separate process, so the test polls for its file: at most 500 waits of 10
  // milliseconds, about five seconds.
  for (int i = 0; i < 500 && ReadText(opened).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  engine::Application::urlOpener = previous;
  EXPECT_EQ(ReadText(opened), "https://example.com/boat?a=1&b=$(id)&c='q'") << "one argument, no shell";
  EXPECT_TRUE(NativeKit::Shown()) << "the sheet stays open";
}

// [SECTION] Notification permission

TEST_F(NativeKitTest, PermissionIsAskedOnceAndKept) {
  struct Case {
    const char* name;
    std::optional<Status> preset;
    std::vector<const char*> clicks;  // with the explanation screen first when there are two
    Status expected;
  };
  const Case cases[] = {
      {"granted by the setting", Status::Authorized, {}, Status::Authorized},
      {"denied by the setting", Status::Denied, {}, Status::Denied},
      {"player allows", std::nullopt, {"PermissionButton:Allow"}, Status::Authorized},
      {"player refuses", std::nullopt, {"PermissionButton:DontAllow"}, Status::Denied},
      {"explained, then allowed", std::nullopt, {"PermissionButton:Continue", "PermissionButton:Allow"}, Status::Authorized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored decision must go before Boot reads the folder, or the previous case's answer
    // would stand in this one.
    fs::remove(NotificationsFile());
    Boot();
    NativeKit::Settings().permissionAnswer = c.preset;
    std::optional<Status> before;
    NotificationServices::GetSettings([&before](const nativekit::NotificationSettings& s) { before = s.permissionStatus; });
    h->Step();
    EXPECT_EQ(before, Status::NotDetermined);

    // Two clicks mean that the explanation screen is wanted first. The reference stays bound to
    // the fixture's member, so the clicks below fill it in; with a preset answer it is already
    // filled here.
    std::optional<Status>& answer = RequestPermission(c.clicks.size() == 2);
    for (const char* click : c.clicks) {
      EXPECT_FALSE(answer) << "answered before the player";
      ASSERT_TRUE(Click(click));
    }
    EXPECT_EQ(answer, c.expected);

    // Asked again, and after a restart: the decision stands and no prompt appears.
    for (int round = 0; round < 2; ++round) {
      // The first round asks within the same process, the second after a restart, when the
      // decision can come only from the stored file.
      if (round == 1) Boot();
      EXPECT_EQ(RequestPermission(false), c.expected);
      EXPECT_FALSE(NativeKit::Shown());
      std::optional<Status> read;
      NotificationServices::GetSettings([&read](const nativekit::NotificationSettings& s) { read = s.permissionStatus; });
      h->Step();
      EXPECT_EQ(read, c.expected);
    }
  }
}

TEST_F(NativeKitTest, ASecondRequestWhileThePromptIsUpGetsTheSameAnswer) {
  std::vector<Status> answers;
  for (int i = 0; i < 2; ++i)
    NotificationServices::RequestPermission({.alert = true}, false, [&answers](Status s) { answers.push_back(s); });
  // Both requests are made before this frame, so the second arrives while the first is still
  // unanswered.
  h->Step();
  ASSERT_TRUE(Click("PermissionButton:DontAllow"));
  EXPECT_EQ(answers, (std::vector<Status>{Status::Denied, Status::Denied}));
  EXPECT_FALSE(NativeKit::Shown()) << "one prompt for both";
  // Only the alert option was set, so the record names "Alert" alone, followed by the explanation
  // flag.
  EXPECT_TRUE(testsupport::CallsInclude(NativeKit::Calls(), {{"NotificationServices.RequestPermission", {"Alert", "false"}}}));
}

TEST_F(NativeKitTest, AnswersOfAGoneProcessAreDropped) {
  int calls = 0;
  NotificationServices::GetSettings([&calls](const nativekit::NotificationSettings&) { ++calls; });
  // The answer is still on its way here. The two frames that follow cover the one in which it
  // would have arrived.
  NativeKit::Reset();
  h->Step(2);
  EXPECT_EQ(calls, 0);
  // An engine that stops with an answer on its way ends cleanly.
  NotificationServices::GetSettings([&calls](const nativekit::NotificationSettings&) { ++calls; });
  // The fixture's destructor resets the pointer again, which does nothing once it is empty.
  h.reset();
  EXPECT_EQ(calls, 0);
}

// [SECTION] Scheduling

TEST_F(NativeKitTest, SchedulingKeepsOnePendingNotificationPerIdentifier) {
  ASSERT_TRUE(Schedule(Reminder("notification-default", "Come back!")).ok());
  ASSERT_TRUE(Schedule(Reminder("weekly", "A week at sea.", 7 * 86400.0)).ok());
  ASSERT_TRUE(Schedule(Reminder("notification-default", "The boats are waiting.")).ok());
  // The identifiers were scheduled as default, weekly, default. The third call removes the first
  // entry and adds its replacement at the end, which leaves weekly first and default second.
  std::vector<Notification> pending = NativeKit::PendingNotifications();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].identifier, "weekly");
  EXPECT_EQ(pending[1].identifier, "notification-default") << "the replacement is the latest scheduled";
  EXPECT_EQ(pending[1].body, "The boats are waiting.");
  EXPECT_EQ(pending[1].title, "Boat Shooter");
  EXPECT_DOUBLE_EQ(pending[1].trigger.interval, 86400);
  EXPECT_TRUE(pending[1].trigger.repeats);
  // Reminder does not set this moment; scheduling fills it in.
  EXPECT_GT(pending[1].scheduledAt, 0);
  // Seven days are 7 * 86400 = 604800 seconds, recorded without a decimal point although the
  // interval is a double.
  EXPECT_TRUE(testsupport::CallsInclude(
      NativeKit::Calls(), {{"NotificationServices.CreateNotification", {"weekly", "Boat Shooter", "A week at sea.", "604800", "true"}},
                           {"NotificationServices.ScheduleNotification", {"weekly", "Boat Shooter", "A week at sea.", "604800", "true"}}}));

  NotificationServices::CancelAllScheduledNotifications();
  EXPECT_TRUE(NativeKit::PendingNotifications().empty());
  // Restarting on the same folder tells a cancel that reached the file from one that only cleared
  // memory.
  Boot();
  EXPECT_TRUE(NativeKit::PendingNotifications().empty()) << "the cancel was stored";
}

TEST_F(NativeKitTest, PendingNotificationsSurviveARestart) {
  ASSERT_TRUE(Schedule(Reminder("notification-default", "Come back!")).ok());
  ASSERT_TRUE(Schedule(Reminder("soon", "In ten minutes.", 600, false)).ok());
  // A copy of the list, needed because Boot resets the kit.
  const std::vector<Notification> before = NativeKit::PendingNotifications();
  Boot();
  std::vector<Notification> after = NativeKit::PendingNotifications();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].identifier, before[i].identifier);
    EXPECT_EQ(after[i].body, before[i].body);
    EXPECT_DOUBLE_EQ(after[i].trigger.interval, before[i].trigger.interval);
    EXPECT_EQ(after[i].trigger.repeats, before[i].trigger.repeats);
    // The original moment is kept, so a restart does not begin the waiting time anew.
    EXPECT_EQ(after[i].scheduledAt, before[i].scheduledAt);
  }
  // Replacing after the restart still finds the stored one.
  ASSERT_TRUE(Schedule(Reminder("notification-default", "Again.")).ok());
  // Two rather than three: the notification loaded from the file was replaced, not joined by a
  // second one with the same identifier.
  EXPECT_EQ(NativeKit::PendingNotifications().size(), 2u);
}

TEST_F(NativeKitTest, AOneTimeNotificationWhoseMomentPassedIsNoLongerPending) {
  // The two entries share the same interval and scheduling moment and differ in the repeat flag,
  // so that flag decides which one stays. The file is written by hand and takes effect at the Boot
  // below.
  WriteText(NotificationsFile(), R"({"permission": "Authorized", "notifications": [
      {"identifier": "fired", "title": "t", "body": "b", "interval": 60.0, "repeats": false, "scheduledAt": 1000},
      {"identifier": "repeating", "title": "t", "body": "b", "interval": 60.0, "repeats": true, "scheduledAt": 1000}]})");
  Boot();
  std::vector<Notification> pending = NativeKit::PendingNotifications();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].identifier, "repeating");
}

TEST_F(NativeKitTest, SchedulingRefusesTriggersThatCanNeverFire) {
  struct Case {
    const char* name;
    Notification notification;
    const char* error;
  };
  // The 60 second minimum holds for repeating triggers; a one-time trigger is refused here only at
  // zero or below.
  const Case cases[] = {
      {"no identifier", Reminder("", "b"), "The notification has no identifier."},
      {"zero interval", Reminder("a", "b", 0, false), "The time interval must be greater than 0."},
      {"negative interval", Reminder("a", "b", -5, false), "The time interval must be greater than 0."},
      {"repeating too often", Reminder("a", "b", 30, true), "The time interval must be at least 60 seconds if repeating."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal comes the same way as a success, through the callback in the next frame, which
    // Schedule checks itself.
    EXPECT_EQ(Schedule(c.notification).error, std::optional<std::string>(c.error));
  }
  EXPECT_TRUE(NativeKit::PendingNotifications().empty());
}

TEST_F(NativeKitTest, SchedulingFailsWhenTheStoreCannotBeWritten) {
  ASSERT_TRUE(Schedule(Reminder("kept", "b")).ok());
  // A folder where the store goes: the file cannot be replaced, whoever runs the test.
  fs::remove(NotificationsFile());
  // The inner folder keeps the outer one from being empty, so a plain remove of that path fails as
  // well.
  fs::create_directories(NotificationsFile() / "in the way");
  ScheduleResult r = Schedule(Reminder("lost", "b"));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error->find("could not be stored"), std::string::npos) << *r.error;
  // A failed write must leave the list in memory as it was, or it would promise a notification
  // that the next start does not know about.
  std::vector<Notification> pending = NativeKit::PendingNotifications();
  ASSERT_EQ(pending.size(), 1u) << "what could not be stored is not pending either";
  EXPECT_EQ(pending[0].identifier, "kept");
}

// [SECTION] A damaged store

TEST_F(NativeKitTest, AnUnreadableStoreIsSetAsideAndTheKitStartsEmpty) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Each case fails at another stage: broken JSON, the wrong top-level type, an unknown permission
  // name, missing fields, a field of the wrong type, and a file one byte over the size limit.
  const Case cases[] = {
      {"not JSON", "{\"permission\": \"Authorized\", \"notifi"},
      {"a list", "[]"},
      {"unknown permission", R"({"permission": "Maybe", "notifications": []})"},
      {"entry without a trigger", R"({"permission": "Denied", "notifications": [{"identifier": "a", "title": "t", "body": "b"}]})"},
      {"entry with a text interval", R"({"permission": "Denied", "notifications": [{"identifier": "a", "title": "t", "body": "b",
         "interval": "86400", "repeats": true, "scheduledAt": 5}]})"},
      {"oversized", std::string(engine::MaxFileBytes(engine::FileKind::Preferences) + 1, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the copy set aside by the previous case, so the comparison below cannot read an old
    // one.
    fs::remove(folder / "notifications.json.unreadable");
    WriteText(NotificationsFile(), c.text);
    Boot();
    EXPECT_TRUE(NativeKit::PendingNotifications().empty());
    EXPECT_TRUE(h->log().Contains(engine::LogLevel::Warning, "unreadable"));
    EXPECT_EQ(ReadText(folder / "notifications.json.unreadable"), c.text) << "kept for the player";
    // One bad entry discards the whole store: even a readable "Denied" beside it is not kept. No
    // answer yet means that the prompt is up and waiting.
    EXPECT_EQ(RequestPermission(false), std::nullopt) << "the permission is asked afresh";
    ASSERT_TRUE(Click("PermissionButton:Allow"));
    ASSERT_TRUE(Schedule(Reminder("notification-default", "b")).ok());
    Boot();
    // The second restart proves that the new file can be read again and that the damaged one no
    // longer stands in its place.
    EXPECT_EQ(NativeKit::PendingNotifications().size(), 1u) << "a fresh store was written";
  }
}

// [SECTION] The call log

TEST_F(NativeKitTest, EveryCallIsAppendedToTheCallLogAsOneJsonObjectALine) {
  NativeKit::RequestStoreReview();
  AlertDialog d = AlertDialog::CreateInstance();
  d.SetTitle("Item Purchased");
  // The byte 0xff cannot occur in UTF-8. It is there to test that the log line stays valid JSON
  // whatever text a game passes.
  d.SetMessage("Shield Added to Your Inventory !\nbad \xff byte");
  d.AddCancelButton("Ok");
  d.Show();
  NotificationServices::CancelAllScheduledNotifications();
  // Adds two records, one for creating the notification and one for scheduling it.
  Schedule(Reminder("notification-default", "Come back!"));

  EXPECT_EQ(NativeKit::Calls()[0].ToString(), "RequestStoreReview()");
  std::ifstream in(folder / "nativekit.jsonl");
  std::vector<sdks::Call> lines;
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    lines.push_back({j.at("call").get<std::string>(), j.at("args").get<std::vector<std::string>>()});
  }
  ASSERT_EQ(lines.size(), NativeKit::Calls().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The record in memory keeps the raw byte while the file has the replacement character, the
    // bytes EF BF BD, so this entry is compared with a written-out text instead of the record.
    if (NativeKit::Calls()[i].name == "AlertDialog.SetMessage") {
      EXPECT_EQ(lines[i].args[0], "Shield Added to Your Inventory !\nbad \xEF\xBF\xBD byte") << "not UTF-8: replaced";
      continue;
    }
    EXPECT_EQ(lines[i], NativeKit::Calls()[i]);
  }
  // The log goes on across a restart; the record of calls is the process's.
  Boot();
  NativeKit::RequestStoreReview();
  // The record starts over with the process and holds just the new call, while the file keeps its
  // old lines and gains one.
  EXPECT_EQ(NativeKit::Calls().size(), 1u);
  std::ifstream again(folder / "nativekit.jsonl");
  int count = 0;
  for (std::string line; std::getline(again, line);) ++count;
  EXPECT_EQ(count, int(lines.size()) + 1);
}

}  // namespace
