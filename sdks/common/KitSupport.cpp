/*
 * Writes calls to a log file and delivers callbacks in later frames through engine routines.
 * Answers hands each routine the shared generation counter and its present value, and a routine
 * whose value is out of date does nothing.
 */
#include "sdks/common/KitSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace sdks {

namespace {

using Json = nlohmann::ordered_json;

engine::Routine DeliverAfter(double seconds, std::shared_ptr<const std::uint64_t> generation, std::uint64_t expected,
                             std::function<void()> deliver) {
  co_await engine::NextFrame();
  if (seconds > 0) co_await engine::RealSeconds(seconds);
  // DropAll raises the counter, so a routine started at 0 finds 1 and skips its callback.
  if (*generation == expected && deliver) deliver();
}

}  // namespace

void CallLog::Append(const Call& call) {
  // Without an engine there is no data folder, so the line is skipped silently.
  if (!engine::Engine::HasCurrent()) return;
  const std::filesystem::path file = engine::Engine::Current().DataFolder() / fileName_;
  Json line;
  line["call"] = call.name;
  line["args"] = call.args;
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  out.flush();
  // The flag limits the warning to the first failure until Reset.
  if (!out && !failed_) {
    failed_ = true;
    engine::Log::Warning(kitName_ + ": cannot append to " + file.string());
  }
}

bool Answers::CanDeliver() const {
  if (engine::Engine::HasCurrent()) return true;
  engine::Log::Warning(kitName_ + ": no engine is running; an answer is dropped");
  return false;
}

void Answers::NextFrame(std::function<void()> deliver) { AfterRealSeconds(0, std::move(deliver)); }

void Answers::AfterRealSeconds(double seconds, std::function<void()> deliver) {
  if (!CanDeliver()) return;
  engine::Engine::Current().StartRoutine(DeliverAfter(seconds, generation_, *generation_, std::move(deliver)));
}

}  // namespace sdks
