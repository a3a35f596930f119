/*
 * Keeps one process-wide registration that links framework code to the fade system; while it is
 * empty, Instance returns null and CreateObject does nothing.
 */
#include "game/core/LMR_FadeTransition.h"

#include <utility>

void LMR_FadeTransition::Register(Registration registration) { registration_ = std::move(registration); }

void LMR_FadeTransition::Unregister() { registration_ = {}; }

LMR_FadeTransition* LMR_FadeTransition::Instance() {
  return registration_.instance ? registration_.instance() : nullptr;
}

void LMR_FadeTransition::CreateObject() {
  if (registration_.createObject) registration_.createObject();
}
