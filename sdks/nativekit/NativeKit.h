#pragma once
// The native-services kit: the phone's own dialogs and services that the game asks
// for. This is the local stand-in of the phone build's kit, with the same calls.
//
// Supports: alert dialogs (title, message, buttons in order, a cancel button), the share
// sheet (text and a web address; done or cancelled), the store-review prompt (recorded;
// a desktop has no store to rate in), local notifications (cancel all, settings with the
// permission state, the permission request, time-interval triggers, scheduling), kept in
// "notifications.json" in the data folder. Dialogs are drawn as modal panels over the
// game, one at a time, and answered by the player (or by a test clicking by object name,
// or by the answers in NativeKit::Settings()). Every call is recorded in order
// (NativeKit::Calls) and appended to "nativekit.jsonl" in the data folder.
// Does not support: calendar or location triggers, delivering a notification while the
// game runs, badges, the platform's contact or mail pickers.
//
// Answers (a clicked button, a share result, settings, a permission, a scheduling result)
// arrive on the main thread in a later frame, never inside the call. The kit keeps the
// callbacks it is handed until they run: a caller that may be destroyed first captures an
// engine::Ref to itself, never `this`. Everything needs a running engine; main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdks/common/CallRecord.h"

namespace nativekit {

// [SECTION] Alert dialogs

// An alert built by the game: CreateInstance, SetTitle, SetMessage, the buttons in the
// order they should appear, then Show. Pressing a button closes the dialog and runs that
// button's action (if it has one). The dialog is copied at Show; the object may go.
class AlertDialog {
 public:
  static AlertDialog CreateInstance();

  void SetTitle(std::string title);
  void SetMessage(std::string message);
  void AddButton(std::string label, std::function<void()> onClick = {});
  // The button that dismisses the dialog (drawn in its place among the others, in grey).
  void AddCancelButton(std::string label, std::function<void()> onClick = {});
  // Puts the dialog on screen now, or after the dialogs already waiting.
  void Show();

  struct Button {
    std::string label;
    bool isCancel = false;
    std::function<void()> onClick;
  };
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<Button>& buttons() const { return buttons_; }

 private:
  AlertDialog() = default;
  std::string title_;
  std::string message_;
  std::vector<Button> buttons_;
};

// [SECTION] Share sheet

enum class ShareSheetResult { Done, Cancelled, Unknown };

// The platform's share sheet: text and a web address to share, and a completion callback
// with what the player did. A sheet with nothing to share answers Unknown without showing.
class ShareSheet {
 public:
  static ShareSheet CreateInstance();

  void AddText(std::string text);
  void AddURL(std::string url);
  void SetCompletionCallback(std::function<void(ShareSheetResult)> callback);
  void Show();

  const std::vector<std::string>& texts() const { return texts_; }
  const std::vector<std::string>& urls() const { return urls_; }

 private:
  ShareSheet() = default;
  std::vector<std::string> texts_;
  std::vector<std::string> urls_;
  std::function<void(ShareSheetResult)> callback_;
};

// [SECTION] Local notifications

// The names are those of the kit's logs: "NotDetermined", "Denied", "Authorized", "Provisional".
enum class NotificationPermissionStatus { NotDetermined, Denied, Authorized, Provisional };
const char* NotificationPermissionStatusName(NotificationPermissionStatus status);

struct NotificationPermissionOptions {
  bool alert = false;
  bool sound = false;
  bool badge = false;
  bool providesAppNotificationSettings = false;
  // Granted quietly, without asking the player (the state becomes Provisional).
  bool provisional = false;
};

struct NotificationSettings {
  NotificationPermissionStatus permissionStatus = NotificationPermissionStatus::NotDetermined;
};

// Fires `interval` seconds after scheduling, and again every `interval` when it repeats.
struct TimeIntervalTrigger {
  double interval = 0;  // seconds; > 0, and at least 60 when repeating
  bool repeats = false;
};

struct Notification {
  std::string identifier;
  std::string title;
  std::string body;
  TimeIntervalTrigger trigger;
  long long scheduledAt = 0;  // seconds since 1970 (UTC) when it was scheduled; 0 until then
};

// Empty on success, else the kit's error text.
struct ScheduleResult {
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

class NotificationServices {
 public:
  // Removes every notification the game has scheduled (at once; nothing is answered).
  static void CancelAllScheduledNotifications();
  // The settings with the permission state, in a later frame.
  static void GetSettings(std::function<void(const NotificationSettings&)> callback);
  // Asks the player (unless decided before, or provisional) and answers the resulting
  // state in a later frame. With showPrePermissionNotice the kit first explains why.
  static void RequestPermission(const NotificationPermissionOptions& options, bool showPrePermissionNotice,
                                std::function<void(NotificationPermissionStatus)> callback);
  static Notification CreateNotification(std::string identifier, std::string title, std::string body,
                                         TimeIntervalTrigger trigger);
  // Keeps the notification pending (replacing one pending under the same identifier) and
  // stores it; the result arrives in a later frame. A denied permission does not fail it.
  static void ScheduleNotification(const Notification& notification, std::function<void(const ScheduleResult&)> callback);
};

// [SECTION] The kit

// How the stand-in answers on its own instead of asking the player in a dialog (for
// headless runs and tests). Unset: the player answers in the window.
struct KitSettings {
  std::optional<NotificationPermissionStatus> permissionAnswer;  // Authorized or Denied
  std::optional<ShareSheetResult> shareAnswer;
};

// What a shown dialog offers, for tests and tools.
struct ShownDialog {
  std::string kind;  // "Alert", "ShareSheet", "PermissionNotice" or "Permission"
  std::string title;
  std::string message;
  std::vector<std::string> buttonObjects;  // the buttons' object names, in drawing order
};

class NativeKit {
 public:
  // Asks the platform to show its store-review prompt now. The platform alone decides
  // whether the prompt appears; the game learns nothing back.
  static void RequestStoreReview();

  // [SECTION] The stand-in's own surface (tests and tools)
  static KitSettings& Settings();
  // The dialog on screen, if any (others may wait behind it).
  static std::optional<ShownDialog> Shown();
  // The notifications pending now, in scheduling order.
  static std::vector<Notification> PendingNotifications();
  // Every call the game made, in order.
  static const sdks::CallRecord& Calls();
  // Back to the state of a fresh process (tests): no calls, no dialogs, answers not yet
  // delivered are dropped; the notifications are read again from the data folder.
  static void Reset();
};

}  // namespace nativekit
