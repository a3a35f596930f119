// Input scripts come from the command line: any text parses into steps in time order or
// is refused naming a line.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto script = boatgame::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!script) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  for (std::size_t i = 1; i < script->steps.size(); ++i)
    if (script->steps[i].at < script->steps[i - 1].at) __builtin_trap();
  return 0;
}
