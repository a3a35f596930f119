#pragma once
// A cached lookup of the first live component of type T in the loaded scenes.
#include "engine/core/Engine.h"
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
