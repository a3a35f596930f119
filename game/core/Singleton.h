#pragma once
// Single live components: a cached lookup of the first one in the loaded scenes, and the
// rule of the scene-surviving ones (the first created stays, a later copy goes at once).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

template <class T>
struct Singleton {
  // The cached instance; reads as absent once that component is destroyed.
  static inline engine::Ref<T> instance;

  // The cached instance, else the first live T in the loaded scenes (cached), else null.
  static T* Instance() {
    if (T* cached = instance.Get()) return cached;
    instance = engine::FindObjectOfType<T>();
    return instance.Get();
  }
};

// Run from a scene-surviving component's OnCreate. When `instance` holds a live component
// other than `self` (a scene brought its own copy), destroys self's whole object at once
// and returns false: the caller returns without touching anything of self. Otherwise self
// becomes `instance`, its object survives scene loads, and the result is true.
template <class T>
bool KeepSingleInstance(engine::Ref<T>& instance, T* self) {
  if (T* live = instance.Get(); live && live != self) {
    engine::DestroyImmediate(self->gameObject());
    return false;
  }
  instance = self;
  engine::DontDestroyOnLoad(self->gameObject());
  return true;
}
