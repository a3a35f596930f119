#pragma once
// Keeps one repeating local reminder ("notification-default") scheduled through the
// native-services kit: at every start it cancels what the game scheduled before, asks
// for notification permission when that was never decided, and schedules a reminder
// with a random one of Messages, TimeValue hours ahead and then every TimeValue hours.
// The first manager created becomes Instance and survives scene loads; a later one
// destroys its object at once.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "sdks/nativekit/NativeKit.h"

class LMR_NotificationManager final : public engine::Component {
 public:
  // [SECTION] Scene settings
  double TimeValue = 24;  // hours: the reminder's delay and repeat interval (the kit wants a minute or more)
  std::string Title;      // the product name (UpdateTitleValue); not used for the reminder
  std::vector<std::string> Messages;  // reminder texts, one picked at random each time

  // The single live manager, or null.
  static LMR_NotificationManager* Instance() { return instance_.Get(); }

  void InitNotificationManager();
  // Asks for alert, sound and badge permission (with the kit's explanation first).
  void RequestNotificationPermission();
  // Schedules the reminder `interval` seconds ahead, repeating at that interval.
  void CreateAndScheduleNotification(double interval);
  // Authorized: schedules the reminder again; any other state changes nothing.
  void OnPermissionStatusChange(nativekit::NotificationPermissionStatus newStatus);
  void UpdateTitleValue();

 protected:
  void OnCreate() override;
  void OnStart() override { InitNotificationManager(); }

 private:
  static inline engine::Ref<LMR_NotificationManager> instance_;
};
