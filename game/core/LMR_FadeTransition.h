#pragma once
// What the framework needs of the fade system (`FadeSystem`, game/screens): the game
// manager has it create its scene-surviving "FadeSystem" object on its first access, and
// the interface controller swaps its panels behind the fade. The framework sits below
// the screens and never includes them: the fade system implements this interface and
// registers, at boot, how to reach its live instance and how to create its object. With
// nothing registered, or no fade system alive, there is no fade: panels switch at once.
#include <functional>

namespace engine {
class GameObject;
}

class LMR_FadeTransition {
 public:
  virtual ~LMR_FadeTransition() = default;

  // Fades out, then hides ObjectToHide and shows ObjectToShow (each when it still
  // exists), then fades in.
  virtual void LoadScene(engine::GameObject* ObjectToHide, engine::GameObject* ObjectToShow) = 0;

  // [SECTION] Registration by the screens layer
  struct Registration {
    std::function<LMR_FadeTransition*()> instance;  // the live fade system, or null; read at each call
    std::function<void()> createObject;             // creates "FadeSystem" with its component
  };
  static void Register(Registration registration);
  static void Unregister();  // as a new process is before boot (tests)
  // The live fade system; null while none is registered or none lives.
  static LMR_FadeTransition* Instance();
  // The game manager's creation step: runs the registered createObject, if any.
  static void CreateObject();

 private:
  static inline Registration registration_;
};
