/*
 * Holds one process-wide pair of callbacks; each is tested before use, since calling an empty
 * std::function throws std::bad_function_call.
 */
#include "game/core/QN_Wrapper.h"

#include <utility>

void QN_Wrapper::Register(Registration registration) {
  registration_ = std::move(registration);
}

void QN_Wrapper::Unregister() {
  registration_ = {};
}

QN_Wrapper* QN_Wrapper::Instance() {
  return registration_.instance ? registration_.instance() : nullptr;
}

void QN_Wrapper::EnsureObject() {
  if (registration_.ensureObject) registration_.ensureObject();
}
