// The consent flow against a consent-lookup server on 127.0.0.1, with the real dialog
// templates and a host that records what the flow asks of the wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/mediation/ConsentDialogue.h"
#include "game/mediation/QN_PrivacyConsent.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/RecordingOpener.h"

using engine::PlayerPrefs;
using testsupport::HttpReply;

namespace {

// The path expected behind ConsentLookupURL. Tests script the server's reply under it and compare
// it with the request that arrives.
constexpr const char* kLookup = "/getconfig/pubvendors";
// The fixed start of the line logged for a failed lookup. Tests append the beginning of the error
// text and search for the joined string; its absence shows that a lookup ended without an error.
constexpr const char* kErrorLine = "Orvanta: Region Status : Validate EEA region status via Google service error: ";
const std::string kInEEA = R"({"is_request_in_eea_or_unknown": true})";
const std::string kNotInEEA = R"({"is_request_in_eea_or_unknown": false})";

// What the wrapper is asked, in order ("StartMediation", "SetGDPRConsent:<flag>").
struct RecordingHost {
  // What the flow is told when it asks whether the wrapper has started. Assigning an empty host
  // sets it back to false.
  bool initialized = false;
  std::vector<std::string> calls;

  // The callbacks capture this, so the RecordingHost has to stay at its address while a component
  // holds them; the fixture therefore clears its host by assignment. The consent flag is read when
  // the callback runs, so the recorded digit shows what was stored by the time the wrapper was
  // told.
  QN_ConsentHost Host() {
    return {
        .IsInitialized = [this] { return initialized; },
        .StartMediation = [this] { calls.push_back("StartMediation"); },
        .SetGDPRConsent =
            [this] { calls.push_back(std::string("SetGDPRConsent:") + (QN_PrivacyConsent::ConsentGiven() ? "1" : "0")); },
    };
  }
  long Starts() const { return std::count(calls.begin(), calls.end(), "StartMediation"); }
};

class PrivacyConsentTest : public ::testing::Test {
 protected:
  PrivacyConsentTest() { Reboot(); }
  // A new process: a new engine with the dialog templates (unless told otherwise), the
  // lookup pointed at the server, logging on, and a host that has been asked nothing.
  void Reboot(bool templates = true) {
    // The old engine goes first. Assigning the result of make_unique directly would build the new
    // engine while the old one still existed, and the state reset would fall between neither.
    harness.reset();
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    // Registration does not carry over from an earlier boot, so it is repeated here. Passing false
    // gives a process in which the dialog cannot be built.
    if (templates) ConsentDialogue::RegisterTemplates();
    SharedUtils::EnableLogs = true;
    LMRSettings::Instance().ConsentLookupURL = server.Url("");
    host = {};
  }
  // The engine is torn down before the shared framework state is reset, in the same order as in
  // Reboot, so the next test begins without either.
  ~PrivacyConsentTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  // The wrapper's object with a new consent component, started as the wrapper starts it.
  QN_PrivacyConsent* Start() {
    // The host is set before InitializePrivacy, because the flow reports its decision through it.
    // Each call creates another "Quillon" object; a test that starts twice in one engine
    // deactivates the earlier one first.
    engine::GameObject* quillon = engine::GameObject::Create("Quillon");
    QN_PrivacyConsent* privacy = quillon->AddComponent<QN_PrivacyConsent>();
    privacy->SetHost(host.Host());
    privacy->InitializePrivacy();
    return privacy;
  }
  // Frames until the lookup has ended and the flow has decided. The server answers in
  // wall time, far slower than virtual frames run, so wall time is let pass meanwhile.
  bool Decide(QN_PrivacyConsent* privacy) {
    const bool ended = harness->StepUntil(
        [&] {
          if (!InFlight()) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        20000);
    // The transfer may have ended in the frame just run, before the component acted on its result.
    // One more frame lets the flow read the reply and decide.
    harness->Step();
    // True means that a dialog object exists, not that it is visible: outside the EEA the result
    // is true as well, with the dialog inactive. A lookup that ended without a dialog gives false.
    return ended && privacy->Dialog() != nullptr;
  }
  // An engine without a web system counts as having nothing in flight.
  bool InFlight() {
    auto* web = harness->engine().GetSystem<engine::WebSystem>();
    return web && web->ActiveCount() > 0;
  }
  // Existence and visibility are separate, since the dialog is also built when there is nothing to
  // ask. Before the decision the pointer is null, which counts as not shown.
  bool DialogShown(QN_PrivacyConsent* privacy) { return privacy->Dialog() && privacy->Dialog()->activeSelf(); }
  // A failed ASSERT leaves this helper but not the calling test, which goes on to its own checks.
  // The frame after the click lets its effects take place before they are examined.
  void Click(const char* button) {
    ASSERT_TRUE(engine::ui::ClickButton(button)) << button;
    harness->Step();
  }

  // Declared ahead of the harness, as is the host, so both exist when the constructor's Reboot
  // uses them and both outlive the engine that refers to them.
  testsupport::HttpTestServer server;
  RecordingHost host;
  std::unique_ptr<engine::Harness> harness;
};

}  // namespace

// [SECTION] The lookup and the decision

TEST_F(PrivacyConsentTest, EveryLookupOutcomeDecidesAsTheRegionSays) {
  struct Case {
    const char* name;
    HttpReply reply;
    // Sends the lookup to a port without a listener, so the reply of that row is not served.
    bool refusedConnection;
    EEARegionStatus region;
    const char* logged;  // the region's name, or the start of the error text
    bool error;
  };
  // The rows fall into three groups: a true or false member names the region, a null or empty
  // reply gives Unknown without an error, and the rest give Unknown with one. The 503 carries a
  // valid body, so the status has to win over it. The oversized reply is kLookupMaxReplyBytes + 1
  // spaces before a valid answer; JSON permits leading spaces, so the size limit alone makes it
  // fail.
  const std::vector<Case> cases = {
      {"in the EEA", {200, kInEEA, "application/json"}, false, EEARegionStatus::InEEA, "InEEA", false},
      {"outside the EEA", {200, kNotInEEA, "application/json"}, false, EEARegionStatus::NotInEEA, "NotInEEA", false},
      {"no object", {200, "null", "application/json"}, false, EEARegionStatus::Unknown, "Unknown", false},
      {"empty reply", {200, ""}, false, EEARegionStatus::Unknown, "Unknown", false},
      {"refusal", {503, kInEEA}, false, EEARegionStatus::Unknown, "HTTP/1.1 503", true},
      {"not JSON", {200, "<html>captive portal</html>"}, false, EEARegionStatus::Unknown, "the reply is not JSON", true},
      {"truncated JSON", {200, R"({"is_request_in_eea_or_unknown": tr)"}, false, EEARegionStatus::Unknown,
       "the reply is not JSON", true},
      {"not an object", {200, "[true]"}, false, EEARegionStatus::Unknown, "the reply is not a JSON object", true},
      {"member missing", {200, R"({"is_request_in_eea": true})"}, false, EEARegionStatus::Unknown,
       "the reply has no true or false member", true},
      {"member of the wrong type", {200, R"({"is_request_in_eea_or_unknown": "true"})"}, false,
       EEARegionStatus::Unknown, "the reply has no true or false member", true},
      {"reply over the size cap", {200, std::string(QN_PrivacyConsent::kLookupMaxReplyBytes + 1, ' ') + kInEEA},
       false, EEARegionStatus::Unknown, "The reply is larger than the limit", true},
      {"nothing listens", {}, true, EEARegionStatus::Unknown, "Failed to connect", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reboot();
    server.Reply("GET", kLookup, c.reply);
    LMRSettings::Instance().ConsentLookupURL =
        c.refusedConnection ? "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) : server.Url("");

    QN_PrivacyConsent* privacy = Start();
    // No frame has been stepped yet, so the 2 was written during the start itself and not as a
    // consequence of the reply.
    EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 2) << "stored before the lookup answers";
    ASSERT_TRUE(Decide(privacy));
    EXPECT_EQ(privacy->Region, c.region);
    if (c.error) {
      EXPECT_TRUE(harness->log().Contains(std::string(kErrorLine) + c.logged));
    } else {
      EXPECT_TRUE(harness->log().Contains(std::string("Orvanta: Region Status : ") + c.logged));
      EXPECT_FALSE(harness->log().Contains(kErrorLine));
    }
    // Just one region leads to a question. InEEA leaves the stored 2, shows the dialog and slows
    // time to 0.001; NotInEEA and Unknown store 1, leave time at full speed and start mediation
    // first, then pass the flag.
    const bool inEEA = c.region == EEARegionStatus::InEEA;
    EXPECT_EQ(DialogShown(privacy), inEEA);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, inEEA ? 0.001f : 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), inEEA ? 2 : 1) << "a failed lookup counts as consent given";
    if (inEEA)
      EXPECT_TRUE(host.calls.empty()) << "no ads while the dialog waits";
    else
      EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:1"}));
  }
}

TEST_F(PrivacyConsentTest, TheLookupIsOneGetAtTheConsentServiceAddress) {
  server.Reply("GET", kLookup, {200, kNotInEEA, "application/json"});
  // The base ends in '/' and the path begins with one, so plain joining would request
  // "//getconfig/pubvendors".
  LMRSettings::Instance().ConsentLookupURL = server.Url("/");
  QN_PrivacyConsent* privacy = Start();
  ASSERT_TRUE(Decide(privacy));
  const std::vector<testsupport::LoggedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kLookup) << "a trailing '/' of the setting is not doubled";
}

TEST_F(PrivacyConsentTest, NothingStartsWhileTheLookupIsPending) {
  // The reply is held back for 300 ms of wall time, while the two frames below run without
  // waiting, so the checks take place before the answer.
  server.Reply("GET", kLookup, {200, kNotInEEA, "application/json", std::chrono::milliseconds(300)});
  QN_PrivacyConsent* privacy = Start();
  harness->Step(2);
  ASSERT_EQ(privacy->Dialog(), nullptr);
  // The menu's privacy button, or a close, before the answer: nothing shows, nothing starts.
  privacy->ShowConsent();
  // With a dialog on screen, closing restores time and starts mediation. Without one it must do
  // neither; otherwise the later decision would make a second start and the count of 1 would fail.
  privacy->HideConsent();
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_TRUE(host.calls.empty());
  ASSERT_TRUE(Decide(privacy));
  EXPECT_EQ(host.Starts(), 1);
}

TEST_F(PrivacyConsentTest, StoredConsentShowsNoDialogEvenInTheEEA) {
  // Stored before the component starts, so this also shows that starting writes its initial 2 only
  // where no answer exists.
  PlayerPrefs::SetInt("ConsentGiven", 1);
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* privacy = Start();
  ASSERT_TRUE(Decide(privacy));
  EXPECT_EQ(privacy->Region, EEARegionStatus::InEEA);
  EXPECT_FALSE(DialogShown(privacy));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:1"}));
}

TEST_F(PrivacyConsentTest, AnyStoredValueButOneOrTwoHidesTheDialogWithoutConsent) {
  // 7 is neither 2, which would show the dialog, nor 1, which would count as consent. Mediation
  // therefore starts at once with the flag 0.
  PlayerPrefs::SetInt("ConsentGiven", 7);
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* privacy = Start();
  ASSERT_TRUE(Decide(privacy));
  EXPECT_FALSE(DialogShown(privacy));
  EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 7) << "nothing but 1 and 2 is ever written";
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:0"}));
}

// [SECTION] The dialog in the EEA

TEST_F(PrivacyConsentTest, AcceptingStoresConsentRestoresTimeAndStartsMediationOnce) {
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* privacy = Start();
  ASSERT_TRUE(Decide(privacy));
  ASSERT_TRUE(DialogShown(privacy));
  EXPECT_EQ(privacy->DialogComponent()->Privacy(), privacy);

  // RunSeconds counts unscaled time: 2 s at a scale of 0.001 move the game clock by 0.002 s.
  const double gameTime = engine::Time::time;
  harness->RunSeconds(2);
  EXPECT_NEAR(engine::Time::time - gameTime, 0.002, 0.0005) << "the game runs at a thousandth of its speed";
  EXPECT_TRUE(host.calls.empty());

  Click("AcceptConsentStatus");
  EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 1);
  EXPECT_FALSE(DialogShown(privacy));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:1"}));
  // Reads the file while the engine is still running, so a value held in memory until shutdown
  // would not pass. A missing entry reads as 0 and fails too.
  const nlohmann::json written = nlohmann::json::parse(std::ifstream(harness->dataDir() / "preferences.json"));
  EXPECT_EQ(written.value("ConsentGiven", 0), 1) << "the answer is on disk at once";
}

TEST_F(PrivacyConsentTest, DecliningStartsMediationWithoutConsentAndAsksAgainNextStart) {
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* first = Start();
  ASSERT_TRUE(Decide(first));
  Click("CloseConsentDialogue");
  // Declining leaves the same 2 that marks an unanswered question, which is why the next start
  // asks again.
  EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 2);
  EXPECT_FALSE(DialogShown(first));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:0"}));

  // The next start of the game (the same preferences) asks again.
  first->gameObject()->SetActive(false);
  // Clears the record in place; the new component receives callbacks to the same object. Without a
  // Reboot the preferences stay as the first start left them.
  host = {};
  QN_PrivacyConsent* next = Start();
  ASSERT_TRUE(Decide(next));
  EXPECT_TRUE(DialogShown(next));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.001f);
}

// [SECTION] Reopening from the menu

TEST_F(PrivacyConsentTest, ReopeningOnlyRefreshesTheFlag) {
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* privacy = Start();
  ASSERT_TRUE(Decide(privacy));
  Click("CloseConsentDialogue");
  ASSERT_EQ(host.Starts(), 1);

  // The wrapper is still fetching its ad ids (not initialised): a reopening does not
  // start it a second time.
  privacy->ShowConsent();
  EXPECT_TRUE(DialogShown(privacy));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.001f);
  Click("AcceptConsentStatus");
  // Reopening and accepting adds one entry, the new flag, after the two from the first close.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"StartMediation", "SetGDPRConsent:0", "SetGDPRConsent:1"}));

  // Once started, a later close keeps the stored acceptance.
  host.initialized = true;
  privacy->ShowConsent();
  Click("CloseConsentDialogue");
  // The same button that left 2 after a first refusal leaves 1 here: closing does not withdraw an
  // earlier acceptance, and the flag passed on stays 1.
  EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_EQ(host.Starts(), 1);
  EXPECT_EQ(host.calls.back(), "SetGDPRConsent:1");
}

// [SECTION] Templates and links

TEST_F(PrivacyConsentTest, TheDialogFollowsTheGameOrientation) {
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  for (Orientation orientation : {Orientation::Landscape, Orientation::Portrait}) {
    SCOPED_TRACE(EnumName(orientation));
    SharedUtils::GameOrientation = orientation;
    QN_PrivacyConsent* privacy = Start();
    ASSERT_TRUE(Decide(privacy));
    const std::string expected = orientation == Orientation::Portrait ? "Consent-Dialogue (Portrait)"
                                                                      : "Consent-Dialogue (Landscape)";
    EXPECT_EQ(privacy->Dialog()->name(), expected);
    // Being a child of the component's object, the dialog disappears with it when that object is
    // deactivated at the end of the pass.
    EXPECT_EQ(privacy->Dialog()->transform()->parent(), privacy->transform());
    for (const char* button : {"AcceptConsentStatus", "CloseConsentDialogue", "OpenPrivacyURL", "OpenTermsofServiceURL"})
      EXPECT_TRUE(engine::ui::ScreenCenter(button)) << button;
    Click("AcceptConsentStatus");
    privacy->gameObject()->SetActive(false);
    // Both passes share one engine. Without this, the 1 stored by accepting would keep the second
    // pass's dialog hidden, and its buttons could not be found.
    PlayerPrefs::DeleteAll();
  }
}

TEST_F(PrivacyConsentTest, AMissingDialogStillLetsTheAdsStart) {
  Reboot(/*templates=*/false);
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* privacy = Start();
  // The lookup itself ends normally; the result is false because there is no dialog to return.
  EXPECT_FALSE(Decide(privacy)) << "no dialog to build";
  EXPECT_TRUE(harness->log().Contains("Consent-Dialogue (Landscape)\" is missing"));
  EXPECT_EQ(privacy->Dialog(), nullptr);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
  // Nobody could be asked, so the stored value is still 2 and mediation starts with the flag 0.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartMediation", "SetGDPRConsent:0"}));
}

TEST_F(PrivacyConsentTest, TheLinksOpenTheBrandsPages) {
  // Brands 0 to 3 have pages, while 4 and -1, just outside that range, yield none. The inner loop
  // compares each privacy page with those of the earlier brands, which covers the six pairs.
  for (int brand = 0; brand < 4; ++brand) {
    SCOPED_TRACE(brand);
    const auto privacy = ConsentDialogue::PrivacyPolicyURL(Brands(brand));
    const auto terms = ConsentDialogue::TermsOfServiceURL(Brands(brand));
    ASSERT_TRUE(privacy && terms);
    EXPECT_NE(*privacy, *terms);
    for (int other = 0; other < brand; ++other) EXPECT_NE(*privacy, *ConsentDialogue::PrivacyPolicyURL(Brands(other)));
  }
  EXPECT_FALSE(ConsentDialogue::PrivacyPolicyURL(Brands(4)));
  EXPECT_FALSE(ConsentDialogue::TermsOfServiceURL(Brands(-1)));

  RecordingOpener opener;
  server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
  QN_PrivacyConsent* consent = Start();
  ASSERT_TRUE(Decide(consent));
  // A brand outside the four opens nothing; the presses that follow open exactly two pages.
  QNSettings::SetBrand(Brands(9));
  Click("OpenPrivacyURL");
  Click("OpenTermsofServiceURL");
  QNSettings::SetBrand(Brands::Ambergate);
  Click("OpenPrivacyURL");
  Click("OpenTermsofServiceURL");
  std::vector<std::string> expected = {std::string(*ConsentDialogue::PrivacyPolicyURL(Brands::Ambergate)),
                                       std::string(*ConsentDialogue::TermsOfServiceURL(Brands::Ambergate))};
  // Sorted because Opened(2) is compared by content here, not by the order of the clicks.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opener.Opened(2), expected);
  EXPECT_TRUE(DialogShown(consent)) << "the links leave the dialog open";
  EXPECT_EQ(PlayerPrefs::GetInt("ConsentGiven"), 2);
}
