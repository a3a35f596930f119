#include "sdks/nativekit/NativeKit.h"

namespace nativekit {

namespace {

struct KitState {
  sdks::CallRecord calls;
};

KitState& State() {
  static KitState state;
  return state;
}

}  // namespace

void NativeKit::RequestStoreReview() {
  State().calls.Add("RequestStoreReview");
}

const sdks::CallRecord& NativeKit::Calls() { return State().calls; }

void NativeKit::Reset() { State() = KitState{}; }

}  // namespace nativekit
