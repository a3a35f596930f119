// The reminder notification over the native-services kit: its record of calls, its
// pending notifications (kept in the data folder across restarts) and the permission
// answer given through the kit's settings, as a player's tap would give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
#include "game/core/SharedUtils.h"
#include "game/screens/LMR_NotificationManager.h"
#include "sdks/nativekit/NativeKit.h"
#include "tests/game/core/FrameworkFixture.h"
#include "tests/support/CallMatchers.h"

using nativekit::NativeKit;
using nativekit::NotificationPermissionStatus;

namespace {

class NotificationManagerTest : public FrameworkTest {
 protected:
  void SetUp() override { FreshInstall(); }
  ~NotificationManagerTest() override {
    harness.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A new engine in a new data folder of the test's own, which outlives restarts.
  void FreshInstall() {
    harness.reset();
    ResetFrameworkState();
    if (!folder.empty()) std::filesystem::remove_all(folder);
    folder = engine::MakeTempFolder();
    Boot({.dataDir = folder});
    SharedUtils::EnableLogs = true;
  }
  // A start of the game: a manager on a new object, its first frame, the kit's answers.
  LMR_NotificationManager* Start(double hours = 24) {
    auto* m = engine::GameObject::Create("NotificationManager")->AddComponent<LMR_NotificationManager>();
    m->TimeValue = hours;
    m->Messages = {"Come back", "The sea awaits"};
    harness->Step(4);
    return m;
  }
  // Quits and starts the process again in the same data folder.
  void Restart() {
    const auto answer = NativeKit::Settings().permissionAnswer;
    harness.reset();
    ResetFrameworkState();
    Boot({.dataDir = folder});
    SharedUtils::EnableLogs = true;
    NativeKit::Settings().permissionAnswer = answer;
  }

  std::filesystem::path folder;
};

TEST_F(NotificationManagerTest, ReminderIsScheduledTimeValueHoursAheadAndRepeats) {
  NativeKit::Settings().permissionAnswer = NotificationPermissionStatus::Authorized;
  Start(24);
  std::vector<nativekit::Notification> pending = NativeKit::PendingNotifications();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].identifier, "notification-default");
  EXPECT_EQ(pending[0].title, engine::Application::productName());
  EXPECT_TRUE(pending[0].body == "Come back" || pending[0].body == "The sea awaits") << pending[0].body;
  EXPECT_DOUBLE_EQ(pending[0].trigger.interval, 24 * 3600.0);
  EXPECT_TRUE(pending[0].trigger.repeats);
  EXPECT_TRUE(log().Contains("Lumora: Request to schedule notification finished successfully."));
}

TEST_F(NotificationManagerTest, EachStartCancelsTheEarlierReminderAndLeavesOnePending) {
  NativeKit::Settings().permissionAnswer = NotificationPermissionStatus::Authorized;
  Start();
  const long long first = NativeKit::PendingNotifications().at(0).scheduledAt;
  for (int start = 0; start < 2; ++start) {
    Restart();
    ASSERT_EQ(NativeKit::PendingNotifications().size(), 1u) << "read back from the data folder";
    Start();
    EXPECT_TRUE(testsupport::NamesInclude(NativeKit::Calls(), {"NotificationServices.CancelAllScheduledNotifications",
                                                                 "NotificationServices.GetSettings"}));
    EXPECT_EQ(NativeKit::PendingNotifications().size(), 1u);
    EXPECT_GE(NativeKit::PendingNotifications().at(0).scheduledAt, first);
  }
}

TEST_F(NotificationManagerTest, PermissionRequestAndSchedulingByThePlayersAnswer) {
  struct Case {
    const char* name;
    bool decidedBefore;  // the player answered at an earlier start
    NotificationPermissionStatus answer;
    bool asks;
    int schedules;
  };
  const Case cases[] = {
      // Asked and granted: once at once, once more on the answer, under one identifier.
      {"granted", false, NotificationPermissionStatus::Authorized, true, 2},
      // Denied: the answer schedules nothing more; the first request still went out.
      {"denied", false, NotificationPermissionStatus::Denied, true, 1},
      // Decided at an earlier start: no request, one reminder.
      {"authorized before", true, NotificationPermissionStatus::Authorized, false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshInstall();
    NativeKit::Settings().permissionAnswer = c.answer;
    if (c.decidedBefore) {
      Start();
      Restart();
    }
    Start();
    EXPECT_TRUE(testsupport::CalledTimes(NativeKit::Calls(), "NotificationServices.RequestPermission", c.asks ? 1 : 0));
    EXPECT_TRUE(testsupport::CalledTimes(NativeKit::Calls(), "NotificationServices.ScheduleNotification", c.schedules));
    EXPECT_EQ(NativeKit::PendingNotifications().size(), 1u);
    if (c.asks) {
      EXPECT_TRUE(log().Contains("Lumora: Request for access finished."));
      EXPECT_TRUE(log().Contains(std::string("Lumora: Notification access status: ") +
                                 nativekit::NotificationPermissionStatusName(c.answer)));
    }
  }
}

TEST_F(NotificationManagerTest, FailedSchedulingIsOnlyLogged) {
  NativeKit::Settings().permissionAnswer = NotificationPermissionStatus::Authorized;
  Start(0.001);  // 3.6 s: the kit refuses a repeat under a minute
  EXPECT_TRUE(NativeKit::PendingNotifications().empty());
  EXPECT_TRUE(log().Contains("Lumora: Request to schedule notification failed with error. Error: "));
}

TEST_F(NotificationManagerTest, TheFirstManagerLivesOnAndALaterOneRemovesItself) {
  NativeKit::Settings().permissionAnswer = NotificationPermissionStatus::Authorized;
  engine::Ref<LMR_NotificationManager> first(Start());
  engine::GameObject* second = engine::GameObject::Create("Second");
  second->AddComponent<LMR_NotificationManager>();
  harness->Step();
  EXPECT_EQ(LMR_NotificationManager::Instance(), first.Get());
  EXPECT_EQ(engine::GameObject::Find("Second"), nullptr);
  EXPECT_TRUE(testsupport::CalledTimes(NativeKit::Calls(), "NotificationServices.CancelAllScheduledNotifications", 1));
}

}  // namespace
