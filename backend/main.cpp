// boatgame-backend: the development server for the maker's backend and the consent-lookup
// service (README.md). Loads the data folder (writing the demo data set and drawing its
// creatives on first start), listens, logs a line per request, and stops on SIGINT or
// SIGTERM.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "backend/Art.h"
#include "backend/DataSet.h"
#include "backend/Server.h"
#include "engine/core/Platform.h"

namespace {

// Returns 1 so that a failing step in main can report and leave in one statement, as `return
// Fail(...)`. The message goes to stderr, apart from the request lines on stdout.
int Fail(const std::string& message) {
  std::cerr << "boatgame-backend: " << message << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"boatgame-backend: the development backend and consent-lookup service of Boat Shooter"};
  backend::ServerOptions options;
  std::string dataFolder = engine::DefaultDataFolder("boatgame-backend").string();
  std::string logFile, eea = "no";
  cli.add_option("--host", options.host, "address to listen on")->capture_default_str();
  cli.add_option("--port", options.port, "port to listen on; 0 takes a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cli.add_option("--data", dataFolder,
                 "data folder (projects.json, ads/); the demo data set is written when it has none")
      ->capture_default_str();
  cli.add_option("--log", logFile, "also append the request lines to this file");
  cli.add_option("--eea", eea, "what the consent lookup answers: yes (in the EEA) or no")
      ->check(CLI::IsMember({"yes", "no"}))
      ->capture_default_str();
  // The macro returns from main by itself on a bad option or on --help, so neither leaves a trace
  // in the data folder.
  CLI11_PARSE(cli, argc, argv);
  // The check on --eea lets only "yes" and "no" through, so whatever is not "yes" here is "no".
  options.inEea = eea == "yes";

  // SIGINT and SIGTERM wait for sigwait below: blocked before any thread starts, so
  // every thread of the server inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // From here a Ctrl-C stays pending instead of ending the process: one pressed while the
  // creatives are drawn takes effect only at sigwait, after the server has started.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Three outcomes: an error, true when the demo set was written, false when there was nothing to
  // write. It has to run before LoadDataSet, which reads the same folder.
  engine::Result<bool> seeded = backend::SeedDemoData(dataFolder);
  if (!seeded) return Fail(seeded.error().message);
  if (*seeded) std::cout << "Data folder " << dataFolder << ": wrote the demo data set" << std::endl;
  engine::Result<backend::DataSet> data = backend::LoadDataSet(dataFolder);
  if (!data) return Fail(data.error().message);

  const auto started = std::chrono::steady_clock::now();
  engine::Result<int> generated = backend::GenerateMissingCreatives(*data);
  if (!generated) return Fail(generated.error().message);
  if (*generated > 0) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cout << "Generated " << *generated << " creatives in " << data->AdsFolder().string() << " ("
              << std::fixed << std::setprecision(1) << took.count() << " s)" << std::endl;
  }
  // A missing creative is only reported and the server still starts. The loop reads *data, so it
  // must stay above the move into the server.
  for (const auto& [id, app] : data->promotedApps)
    for (const backend::Creative& c : app.creatives)
      if (!std::filesystem::exists(data->AdsFolder() / c.fileLink))
        std::cout << "Warning: the creative " << c.fileLink << " of app " << id << " is missing" << std::endl;

  // Declared before the server because options.log holds a reference to it: locals are destroyed
  // in reverse order, so the stream outlives the server.
  std::ofstream logStream;
  if (!logFile.empty()) {
    logStream.open(logFile, std::ios::app);
    if (!logStream) return Fail("cannot open the log file " + logFile);
  }
  // Without --log the stream was never opened and lines go to stdout alone. std::endl flushes each
  // line, so the file can be followed while the server runs.
  options.log = [&logStream](const std::string& line) {
    std::cout << line << std::endl;
    if (logStream.is_open()) logStream << line << std::endl;
  };

  backend::Server server(std::move(*data), options);
  if (engine::Status started = server.Start(); !started) return Fail(started.error().message);
  std::cout << "Listening on " << server.BaseUrl() << std::endl;

  int signal = 0;
  // Holds the main thread until one of the two blocked signals arrives. The shutdown then runs as
  // ordinary code rather than inside a signal handler, so it may print and take locks.
  sigwait(&stopSignals, &signal);
  std::cout << "Stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
  server.Stop();
  return 0;
}
