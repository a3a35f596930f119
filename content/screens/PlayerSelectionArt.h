#pragma once
// Small pictures drawn in code for the player selection and the coin store: the coin,
// the padlock and the store items' icons, each made once per process.
#include <memory>

#include "engine/ui/Graphic.h"

namespace content::screens::art {

enum class Icon { Coin, Lock, Bullets, Shield, Repair, Boost };

// The icon's sprite (256 x 256, transparent around the shape), the same one for every call
// in the process: images share it and nothing draws on it. Waits while it is painted.
std::shared_ptr<engine::Sprite> IconSprite(Icon icon);
// Starts painting every icon in the background, so that the first IconSprite waits less.
void StartPaintingIcons();

}  // namespace content::screens::art
