#include "game/core/LevelWidgets.h"

#include <algorithm>

// Out of line on purpose: inlined into a routine, g++ 12 -O3 reports a false -Wrestrict
// on the string assignment.
void LevelText::SetText(std::string_view text) { text_.assign(text.data(), text.size()); }

void LevelFillImage::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }
