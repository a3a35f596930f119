/*
 * Creates the single reminder manager on an object of its own and fills in its interval and texts,
 * unless one is already alive.
 */
#include "content/screens/Notifications.h"

#include "engine/core/GameObject.h"
#include "game/screens/LMR_NotificationManager.h"

namespace content::screens {

void AddNotificationManager(engine::GameObject* parent) {
  if (LMR_NotificationManager::Instance()) return;  // the manager of an earlier start lives on
  engine::GameObject* obj = engine::GameObject::Create("NotificationManager");
  if (parent) obj->transform()->SetParent(parent->transform(), false);
  auto* manager = obj->AddComponent<LMR_NotificationManager>();
  manager->TimeValue = 24;
  manager->Messages = {
      "Enemy boats are closing in. Your gunner is waiting on deck!",
      "The sea is calm... too calm. Come back and clear the waves!",
      "Your coins are piling up: a new gunner may be within reach.",
      "Captain, the next level is ready. Man the gun!",
  };
  // Called last, once the interval and the messages are in place, so that it works on the
  // filled-in values.
  manager->UpdateTitleValue();
}

}  // namespace content::screens
