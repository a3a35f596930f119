#include "content/Content.h"

namespace content {

// Each content folder adds its registration call here, templates before scenes.
void RegisterAll() {}

}  // namespace content
