#pragma once
// The house-ad views' templates, landscape and portrait, at the paths the house-ad engine
// loads them from.
#include <memory>
#include <string>

#include "engine/core/Resources.h"

namespace content::houseads {

// "VantorInteractive/Quillon/VantorAds/Prefabs/<Landscape|Portrait>/<format>".
std::string TemplatePath(bool portrait, const std::string& format);

// Registers the fourteen templates; the game calls it once at boot.
void RegisterTemplates();

// Five stars side by side, white with a soft edge on clear ground: tinted gold for the
// rating's fill and grey for the bar behind it.
std::shared_ptr<engine::Picture> DrawStarRow(int starSize);

}  // namespace content::houseads
