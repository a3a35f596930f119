#pragma once
// The listener lists of widgets (a button's onClick, a slider's onValueChanged, a pointer
// area's press, drag start and release): an engine Event with the names UI code uses.
#include <functional>

#include "engine/core/Event.h"

namespace engine {

template <class... Args>
class UiEvent : public Event<Args...> {
 public:
  void AddListener(Delegate<Args...> d) { this->Add(std::move(d)); }
  // A lambda; only RemoveAllListeners takes it away again.
  void AddListener(std::function<void(Args...)> fn) { this->Add(Delegate<Args...>(nullptr, std::move(fn))); }
  // A lambda keyed by its owner: RemoveListener(Delegate(owner, {})) takes it away.
  void AddListener(const void* owner, std::function<void(Args...)> fn) {
    this->Add(Delegate<Args...>(owner, std::move(fn)));
  }
  void RemoveListener(const Delegate<Args...>& d) { this->Remove(d); }
  void RemoveAllListeners() { this->Clear(); }
};

}  // namespace engine
