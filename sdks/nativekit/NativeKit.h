#pragma once
// The native-services kit: the phone's own dialogs and services that the game asks
// for. This is the local stand-in of the phone build's kit, with the same calls; what
// the game asked of it is recorded (NativeKit::Calls) for tests.
//
// Supports: the store-review prompt (recorded; a desktop has no store to rate in).
// Does not support yet: alerts, the share sheet, local notifications.
#include "sdks/common/CallRecord.h"

namespace nativekit {

class NativeKit {
 public:
  // Asks the platform to show its store-review prompt now. The platform alone decides
  // whether the prompt appears; the game learns nothing back.
  static void RequestStoreReview();

  // Every call the game made, in order.
  static const sdks::CallRecord& Calls();
  // Back to the state of a fresh process (tests).
  static void Reset();
};

}  // namespace nativekit
