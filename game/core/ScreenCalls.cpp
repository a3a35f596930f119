#include "game/core/ScreenCalls.h"

namespace ScreenCalls {

// The fade system is not part of this build yet: no fade runs, as with the component
// missing from the scene.
bool FadeLoadScene(const std::string&) { return false; }

}  // namespace ScreenCalls
