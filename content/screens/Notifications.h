#pragma once
// The reminder notification of the splash scene.
namespace engine {
class GameObject;
}

namespace content::screens {

// Adds the scene object "NotificationManager" (below `parent`, or a root object when
// null; the object survives scene loads with its root) with LMR_NotificationManager: a
// reminder 24 hours after each start, repeating daily, with one of a few texts. Nothing
// is added while a manager lives (the splash scene opens once per process).
void AddNotificationManager(engine::GameObject* parent = nullptr);

}  // namespace content::screens
