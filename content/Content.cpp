#include "content/Content.h"

#include "content/lumora/GamePlayPanel.h"

namespace content {

// Each content folder adds its registration call here, templates before scenes.
void RegisterAll() { RegisterGamePlayPanel(); }

}  // namespace content
