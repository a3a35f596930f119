// The ad-ID sync and the consent lookup against every fault of the fault server, each
// routine alone in a headless engine, where a whole run (BackendFaultsTest) cannot reach:
// a hanging or trickling lookup waited out to its own 10 s limit, a pending ad-ID reply
// ended by the server going away. Whatever the server does: the failure is logged, the
// settings keep their values, and the start sequence goes on (the ad-ID sync's
// continuation runs; the consent flow decides as for an unknown region and starts
// mediation).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_MediationSync.h"
#include "game/core/SharedUtils.h"
#include "game/mediation/ConsentDialogue.h"
#include "game/mediation/QN_PrivacyConsent.h"
#include "tests/faults/GameRun.h"
#include "tests/support/FaultServer.h"

using testsupport::Fault;
using testsupport::FaultName;
using testsupport::FaultServer;
using namespace std::chrono_literals;

namespace {

struct Runner : engine::Component {};

bool Pending(Fault f) { return f == Fault::Hang || f == Fault::Trickle; }

std::string FaultCaseName(const ::testing::TestParamInfo<Fault>& info) { return std::string(FaultName(info.param)); }

// A fresh process's framework on a headless engine, its backend and consent lookup at the
// fault server, logs on.
class RoutineFault : public ::testing::TestWithParam<Fault> {
 protected:
  RoutineFault() {
    ResetFrameworkState();
    server = std::make_unique<FaultServer>(testsupport::FaultReply{.fault = GetParam()});
    harness = std::make_unique<engine::Harness>();
    ConsentDialogue::RegisterTemplates();
    LMRSettings::Instance().BackendURL = server->Url("/");
    LMRSettings::Instance().ConsentLookupURL = server->Url("");
    LMRSettings::OverrideSharedData();
    SharedUtils::EnableLogs = true;
  }
  ~RoutineFault() override {
    harness.reset();
    server.reset();
    ResetFrameworkState();
  }
  // Frames until `done`, letting wall time pass (the server answers in wall time).
  bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      harness->Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // A pending reply: the frames go on while it waits, then the server goes away and the
  // request ends as a failure.
  void OutwaitThenDropTheServer(const std::function<bool()>& ended) {
    const long before = engine::Time::frameCount;
    for (int i = 0; i < 200; ++i) {
      harness->Step();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(engine::Time::frameCount, before + 200);
    EXPECT_FALSE(ended()) << "still waiting for the reply";
    server.reset();
  }

  std::unique_ptr<FaultServer> server;
  std::unique_ptr<engine::Harness> harness;
};

// [SECTION] The ad-ID sync

class AdIdSyncFault : public RoutineFault {};

TEST_P(AdIdSyncFault, IsLoggedTheSettingsStayAndTheStartGoesOn) {
  const Fault fault = GetParam();
  const QNSettings shipped = QNSettings::Instance();
  std::optional<bool> fetched;
  auto* runner = engine::GameObject::Create("Quillon")->AddComponent<Runner>();
  runner->StartRoutine(QN_MediationSync::FetchMediationData([&fetched](bool ok) { fetched = ok; }));
  if (Pending(fault)) OutwaitThenDropTheServer([&] { return fetched.has_value(); });
  ASSERT_TRUE(StepUntil([&] { return fetched.has_value(); }));
  EXPECT_EQ(*fetched, false);
  const QNSettings& now = QNSettings::Instance();
  EXPECT_EQ(now.MEDKEY_Google, shipped.MEDKEY_Google);
  EXPECT_EQ(now.MEDKEY_Apple, shipped.MEDKEY_Apple);
  EXPECT_EQ(now.Facebook_AppID, shipped.Facebook_AppID);
  EXPECT_EQ(now.EnableTimer, shipped.EnableTimer);
  EXPECT_EQ(now.TimerValue, shipped.TimerValue);
  EXPECT_FALSE(harness->log().Contains("Mediation data fetched from server !"));
  std::string logged;
  for (const engine::LogLine& line : harness->log().Lines())
    if (line.text.starts_with("Orvanta: ") && line.text != "Orvanta: Fetching mediation data from server !") logged = line.text;
  EXPECT_FALSE(logged.empty()) << "the failure is logged";
  faults::Record({.area = "backend /qn/fetchServerAdIds.php (the sync routine in a headless engine)",
                  .fault = std::string(FaultName(fault)),
                  .behaviour = (Pending(fault) ? "waited without blocking frames, then " : std::string()) +
                               "logged (" + logged.substr(0, 80) + "); shipped keys kept; the continuation ran",
                  .progressLost = false});
}

INSTANTIATE_TEST_SUITE_P(EveryFault, AdIdSyncFault, ::testing::ValuesIn(testsupport::AllFaults()), FaultCaseName);

// [SECTION] The consent lookup

class ConsentLookupFault : public RoutineFault {};

TEST_P(ConsentLookupFault, IsLoggedTreatedAsUnknownAndMediationStarts) {
  const Fault fault = GetParam();
  int starts = 0;
  engine::GameObject* quillon = engine::GameObject::Create("Quillon");
  QN_PrivacyConsent* privacy = quillon->AddComponent<QN_PrivacyConsent>();
  privacy->SetHost({.IsInitialized = [] { return false; }, .StartMediation = [&starts] { ++starts; }});
  privacy->InitializePrivacy();
  auto decided = [&] { return privacy->Dialog() != nullptr; };
  // A pending lookup ends at its own 10 s limit, and the flow then decides.
  ASSERT_TRUE(StepUntil(decided, 30s));
  harness->Step();
  EXPECT_EQ(privacy->Region, EEARegionStatus::Unknown);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(QN_PrivacyConsent::kConsentKey), QN_PrivacyConsent::kConsentGiven);
  EXPECT_FALSE(privacy->Dialog()->activeSelf());
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(harness->log().Contains("Orvanta: Region Status : Validate EEA region status via Google service error: "));
  if (Pending(fault)) {
    EXPECT_TRUE(harness->log().Contains("timed out"));
  }
  faults::Record({.area = "consent lookup /getconfig/pubvendors (the consent flow in a headless engine)",
                  .fault = std::string(FaultName(fault)),
                  .behaviour = std::string(Pending(fault) ? "ended at its 10 s limit; " : "") +
                               "the lookup error logged, region Unknown, consent stored as given, no dialog, mediation started once",
                  .progressLost = false});
}

INSTANTIATE_TEST_SUITE_P(EveryFault, ConsentLookupFault, ::testing::ValuesIn(testsupport::AllFaults()), FaultCaseName);

}  // namespace
