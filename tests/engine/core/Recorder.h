/*
 * Turns engine callbacks into strings in a list the test owns, so the order of hooks can be
 * checked with a plain comparison.
 */
#pragma once
// A component that writes every hook it receives into a shared list.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace test {

using Calls = std::vector<std::string>;

class Recorder : public engine::Component {
 public:
  explicit Recorder(Calls* calls, std::string id = "") : calls_(calls), id_(std::move(id)) {}

 protected:
  // With id "A", OnStart is noted as "A.OnStart"; without an id, as "OnStart".
  void Note(const char* hook) { calls_->push_back(id_.empty() ? hook : id_ + "." + hook); }
  void OnCreate() override { Note("OnCreate"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnStart() override { Note("OnStart"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnUpdate() override { Note("OnUpdate"); }
  void OnLateUpdate() override { Note("OnLateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Borrowed, so the list has to outlive the component.
  Calls* calls_;
  std::string id_;
};

}  // namespace test
