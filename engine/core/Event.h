#pragma once
// Multicast events with delegate identity. A delegate is a member function bound to
// an object, a free function, or a callable with an explicit key. Adding the same
// delegate twice runs it twice; Remove takes away its last occurrence and does nothing
// when it is absent. Invoke runs the delegates present when it starts, so a handler
// may add or remove delegates (itself included) while the event runs.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Identity of a delegate: the bound object and the bytes of the function pointer.
struct DelegateKey {
  const void* target = nullptr;
  unsigned char fn[2 * sizeof(void*)] = {};
  bool operator==(const DelegateKey& o) const {
    return target == o.target && std::memcmp(fn, o.fn, sizeof fn) == 0;
  }
};

template <class... Args>
class Delegate {
 public:
  template <class T>
  Delegate(T* obj, void (T::*method)(Args...)) : call_([obj, method](Args... a) { (obj->*method)(a...); }) {
    key_.target = obj;
    static_assert(sizeof(method) <= sizeof(key_.fn));
    std::memcpy(key_.fn, &method, sizeof(method));
  }
  Delegate(void (*fn)(Args...)) : call_(fn) {
    static_assert(sizeof(fn) <= sizeof(key_.fn));
    std::memcpy(key_.fn, &fn, sizeof(fn));
  }
  // A callable identified by `key` (e.g. the subscriber's address).
  Delegate(const void* key, std::function<void(Args...)> fn) : call_(std::move(fn)) { key_.target = key; }

  const DelegateKey& Key() const { return key_; }
  void operator()(Args... a) const { call_(a...); }

 private:
  std::function<void(Args...)> call_;
  DelegateKey key_;
};

template <class... Args>
class Event {
 public:
  void Add(Delegate<Args...> d) { entries_.push_back(std::make_shared<Delegate<Args...>>(std::move(d))); }
  void Remove(const Delegate<Args...>& d) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if ((*it)->Key() == d.Key()) {
        entries_.erase(std::next(it).base());
        return;
      }
    }
  }
  void operator+=(Delegate<Args...> d) { Add(std::move(d)); }
  void operator-=(const Delegate<Args...>& d) { Remove(d); }

  void Invoke(Args... a) const {
    if (entries_.empty()) return;
    auto snapshot = entries_;  // shared pointers: cheap, and safe against changes by handlers
    for (const auto& d : snapshot) (*d)(a...);
  }
  void operator()(Args... a) const { Invoke(a...); }

  int Count() const { return int(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::shared_ptr<Delegate<Args...>>> entries_;
};

}  // namespace engine
