#include "game/core/QNSettings.h"

QNSettings& QNSettings::Instance() {
  // The shipped asset "VantorInteractive/Quillon/QNSettings" is read here once its
  // format lands with the rest of the mediation settings; until then the defaults hold.
  if (!instance_) instance_ = std::make_unique<QNSettings>();
  return *instance_;
}

void QNSettings::ResetInstance() { instance_.reset(); }
