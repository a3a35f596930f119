#include "sdks/nativekit/NativeKit.h"

namespace nativekit {

namespace {

struct KitState {
  std::vector<std::string> calls;
};

KitState& State() {
  static KitState state;
  return state;
}

}  // namespace

void NativeKit::RequestStoreReview() {
  State().calls.push_back("RequestStoreReview()");
}

const std::vector<std::string>& NativeKit::Calls() { return State().calls; }

void NativeKit::Reset() { State() = KitState{}; }

}  // namespace nativekit
