#pragma once
// RecordingOpener: while it lives, Application::OpenURL spawns a small script instead of
// the desktop's opener, and the script appends each address it is given to a file. Tests
// read what was opened through the real spawn path (no shell between).
#include "engine/core/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class RecordingOpener {
 public:
  RecordingOpener() : folder_(engine::MakeTempFolder()), saved_(engine::Application::urlOpener) {
    std::filesystem::path script = folder_ / "opener";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder_ / "opened.txt").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    engine::Application::urlOpener = script.string();
  }
  ~RecordingOpener() {
    engine::Application::urlOpener = saved_;
    std::filesystem::remove_all(folder_);
  }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The addresses opened, sorted, once `count` have arrived (or after ten seconds): each
  // opening is a process of its own, so they may finish in any order.
  std::vector<std::string> Opened(std::size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
      lines.clear();
      std::ifstream in(folder_ / "opened.txt");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

 private:
  std::filesystem::path folder_;
  std::string saved_;
};
