#pragma once
// The fade system's content: the two fader templates (a full-screen cover with the fader's
// controller and FadeEvents), and the fade system's registration with the framework.
namespace content::screens {

inline constexpr int kFaderSortingOrder = 1000;  // above every screen's canvas

// Registers both fader templates ("VantorInteractive/FadeSystem/Fader (Landscape)" and
// "(Portrait)") and the fade system with the framework, so the game manager's first access
// creates the scene-surviving "FadeSystem" object.
void RegisterFades();

}  // namespace content::screens
