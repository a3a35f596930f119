/*
 * Carries the reminder from start-up to the native-services kit through a chain of callbacks.
 * Start-up clears the old schedule and queries the notification settings; the answer requests
 * permission if that is undecided and schedules a reminder in either case, and an authorized reply
 * schedules again. These paths meet in CreateAndScheduleNotification, which takes seconds, so
 * callers convert TimeValue from hours.
 */
#include "game/screens/LMR_NotificationManager.h"

#include <chrono>
#include <random>

#include "engine/core/Platform.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"

using nativekit::NotificationPermissionStatus;
using nativekit::NotificationServices;

namespace {
constexpr const char* kIdentifier = "notification-default";
}  // namespace

void LMR_NotificationManager::OnCreate() { KeepSingleInstance(instance_, this); }

void LMR_NotificationManager::InitNotificationManager() {
  // Cancelling comes before the settings query, so it cannot remove the reminder that the query's
  // callback schedules.
  NotificationServices::CancelAllScheduledNotifications();
  // The kit answers in a later frame; the manager may be gone by then.
  engine::Ref<LMR_NotificationManager> self(this);
  NotificationServices::GetSettings([self](const nativekit::NotificationSettings& settings) {
    if (!self) return;
    if (settings.permissionStatus == NotificationPermissionStatus::NotDetermined)
      self->RequestNotificationPermission();
    // Runs for every permission status and does not depend on the request above; the default 24
    // hours becomes 24 * 3600 = 86400 seconds.
    self->CreateAndScheduleNotification(self->TimeValue * 3600);
  });
}

void LMR_NotificationManager::RequestNotificationPermission() {
  const nativekit::NotificationPermissionOptions options{
      .alert = true, .sound = true, .badge = true, .providesAppNotificationSettings = true};
  engine::Ref<LMR_NotificationManager> self(this);
  NotificationServices::RequestPermission(options, true, [self](NotificationPermissionStatus status) {
    SharedUtils::ShowMessage_LMR("Request for access finished.");
    SharedUtils::ShowMessage_LMR(std::string("Notification access status: ") +
                                 nativekit::NotificationPermissionStatusName(status));
    if (self) self->OnPermissionStatusChange(status);
  });
}

void LMR_NotificationManager::OnPermissionStatusChange(NotificationPermissionStatus newStatus) {
  if (newStatus == NotificationPermissionStatus::Authorized) CreateAndScheduleNotification(TimeValue * 3600);
}

void LMR_NotificationManager::CreateAndScheduleNotification(double interval) {
  // With an empty list, size() - 1 below would wrap to the largest size_t and the pick would index
  // outside Messages.
  if (Messages.empty()) {
    SharedUtils::ShowWarning_LMR("No reminder texts in Messages; no notification is scheduled");
    return;
  }
  // Static, so it is seeded from the clock once per process and later calls continue the same
  // sequence.
  static std::mt19937 generator(
      static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<std::size_t> pick(0, Messages.size() - 1);
  nativekit::Notification notification = NotificationServices::CreateNotification(
      kIdentifier, engine::Application::productName(), Messages[pick(generator)], {.interval = interval, .repeats = true});
  // The callback captures nothing, so it can report the result even after the manager is gone.
  NotificationServices::ScheduleNotification(notification, [](const nativekit::ScheduleResult& result) {
    if (result.ok())
      SharedUtils::ShowMessage_LMR("Request to schedule notification finished successfully.");
    else
      SharedUtils::ShowMessage_LMR("Request to schedule notification failed with error. Error: " + *result.error);
  });
}

void LMR_NotificationManager::UpdateTitleValue() { Title = engine::Application::productName(); }
