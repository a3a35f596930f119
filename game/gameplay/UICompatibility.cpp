/*
 * Passes the value straight on; the component keeps no copy.
 */
#include "game/gameplay/UICompatibility.h"

#include "sdks/gestures/GestureKit.h"

void UICompatibility::SetCompatibility(bool value) { gestures::GestureKit::SetUICompatibility(value); }
