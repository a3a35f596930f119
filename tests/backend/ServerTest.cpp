/*
 * Starts a real HTTP server over a data folder written to disk, sends it requests with an HTTP
 * client and checks status, content type, body and log lines. SetUp serves the demo data, Post or
 * Get sends a request over loopback, and the reply is compared with the JSON that was served or
 * with a fixed text. The server reports through the log function that Serve installs, so log_ is
 * shared with it under mutex_. A test that needs other data or options calls Serve again before
 * its requests. The last test calls the path resolver directly, without a server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "backend/DataSet.h"
#include "backend/Replies.h"
#include "backend/Server.h"

namespace {

namespace fs = std::filesystem;
using backend::Json;

constexpr const char* kSignature = "boatshooter-development-signature-0001";
constexpr const char* kFormType = "application/x-www-form-urlencoded";

// The demo data set in a folder of its own, served on an ephemeral port; the log lines
// are kept. Creatives are small fixture files, not the drawn demo art.
class BackendServer : public ::testing::Test {
 protected:
  void SetUp() override { Serve(backend::DemoProjectsJson()); }
  // The server must go first. Its log function writes to log_ under mutex_, and both are declared
  // after server_, so member destruction alone would end them while the server still lived. The
  // folder is deleted once nothing serves from it.
  void TearDown() override {
    server_.reset();
    fs::remove_all(folder_);
  }

  // May be called again within a test: the old server is dropped before its folder is wiped and
  // rewritten. It returns void because gtest's ASSERT macros need that. log_ and expectedLines_
  // carry over between calls, and icon_ grows by another 3000 bytes, which stays consistent
  // because the file is written from the whole string.
  void Serve(std::string_view projectsJson, bool inEea = false) {
    server_.reset();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The remove_all after it clears anything an earlier run with the same id left behind.
    folder_ = fs::temp_directory_path() / ("backend-server-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "ads" / "2001");
    std::ofstream(folder_ / "projects.json") << projectsJson;
    // Every byte value, so a transfer that changes any of them shows.
    for (int i = 0; i < 3000; ++i) icon_ += char(i * 7 % 256);
    // 7 shares no factor with 256, so i * 7 % 256 reaches all 256 values in the first 256 steps: i
    // = 36 gives 252, i = 37 wraps to 3. Binary mode keeps newline bytes from being translated on
    // platforms that do so. The temporary stream closes at the end of the statement, before the
    // data set is loaded.
    std::ofstream(folder_ / "ads" / "2001" / "icon.png", std::ios::binary) << icon_;
    std::ofstream(folder_ / "secret.txt") << "outside the creative folder";
    engine::Result<backend::DataSet> data = backend::LoadDataSet(folder_);
    ASSERT_TRUE(data) << data.error().message;
    backend::ServerOptions options{.host = "127.0.0.1", .port = 0, .inEea = inEea};
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<backend::Server>(std::move(*data), options);
    ASSERT_TRUE(server_->Start());
    // Port 0 asks the system for a free port, so the client can only be built after Start, from
    // the number port() then reports.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    // A server that accepts a request but does not answer fails the test after five seconds
    // instead of hanging it.
    client_->set_read_timeout(5, 0);
    client_->set_url_encode(false);  // paths go out as written
  }

  httplib::Result Post(std::string_view path, const std::string& body, const char* type = kFormType) {
    return client_->Post(std::string(path), body, type);
  }
  // A Result is false when the exchange itself failed; a 404 or 413 reply still tests true. Tests
  // therefore assert the Result first and check the status after that.
  httplib::Result Get(const std::string& path) { return client_->Get(path); }

  // Polls up to 200 times, 5 ms apart, so it waits about a second before giving up and returning
  // what has arrived; the caller's size check then fails. The inner scope frees mutex_ before the
  // sleep, or the server could not add the line being waited for. With expectedLines_ at 0 it
  // returns at once.
  std::vector<std::string> Log() {
    // A line is written once the reply is out: wait for it briefly.
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (log_.size() >= expectedLines_) return log_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::size_t expectedLines_ = 0;

  fs::path folder_;
  std::string icon_;
  std::unique_ptr<backend::Server> server_;
  std::unique_ptr<httplib::Client> client_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// The values go in unescaped, so an argument must already be valid form text. The defaults make a
// request the demo project accepts, and a test changes one argument to make one thing wrong.
std::string ProjectForm(std::string_view signature = kSignature, std::string_view platform = "Google",
                        std::string_view id = "1001") {
  return "ProjectId=" + std::string(id) + "&Signature=" + std::string(signature) + "&Version=1.0&Platform=" +
         std::string(platform) + "&Brand=Duskmere&Category=Action";
}

// Splits at newlines and parses each piece by itself. In {"Data":[]}\n{"Data":[]} the first find
// gives 11, start becomes 12, and the second find gives npos, which ends the loop after the last
// piece. A newline at the very end of the body would leave an empty piece for the parser.
std::vector<Json> JsonLines(const std::string& body) {
  std::vector<Json> lines;
  std::size_t start = 0;
  while (start <= body.size()) {
    const std::size_t end = body.find('\n', start);
    lines.push_back(Json::parse(body.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST_F(BackendServer, AnswersEveryEndpointForTheDemoProject) {
  const Json demo = Json::parse(backend::DemoProjectsJson());
  // The rows are read from the same JSON the server was given, so edits to them carry over to the
  // expectations. The literal counts, ids and texts below do not, and have to change along with
  // the demo data.
  const Json& google = demo["Projects"]["1001"]["Platforms"]["Google"];

  auto project = Post(backend::kFetchProjectPath, ProjectForm());
  ASSERT_TRUE(project);
  EXPECT_EQ(project->status, 200);
  EXPECT_EQ(project->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(project->body), google["Switches"]);

  auto placements = Post(backend::kFetchAdPlacementsPath, ProjectForm());
  ASSERT_TRUE(placements);
  EXPECT_EQ(Json::parse(placements->body), Json({{"Data", google["Placements"]}}));

  // Two lines: the banner rows, then the ad-id rows.
  auto adIds = Post(backend::kFetchServerAdIdsPath, ProjectForm());
  ASSERT_TRUE(adIds);
  std::vector<Json> idLines = JsonLines(adIds->body);
  ASSERT_EQ(idLines.size(), 2u) << adIds->body;
  EXPECT_EQ(idLines[0], Json({{"Data", google["Banners"]}}));
  EXPECT_EQ(idLines[1], Json({{"Data", google["AdIds"]}}));

  // Two lines: the promoted ids in catalogue order, then every promo message.
  auto catalogue = Post(backend::kFetchCrossPromoProjectPath, ProjectForm());
  ASSERT_TRUE(catalogue);
  std::vector<Json> catLines = JsonLines(catalogue->body);
  ASSERT_EQ(catLines.size(), 2u) << catalogue->body;
  EXPECT_EQ(catLines[0].dump(), R"({"Data":[{"Id":2001},{"Id":2002},{"Id":2003},{"Id":2004}]})");
  ASSERT_EQ(catLines[1]["Data"].size(), 8u);
  EXPECT_EQ(catLines[1]["Data"][0], Json({{"Project", 2001}, {"PromoMessage", "Race the tide between coral reefs!"}}));

  // The creative list of the asked projects, in the asked order; an unknown id adds nothing.
  auto urls = Post(backend::kFetchCrossPromoAdUrlPath,
                   std::string("ProjectId1=2003&ProjectId2=777&ProjectId3=2001&Signature=") + kSignature +
                       "&Platform=Google&Count=3");
  ASSERT_TRUE(urls);
  const Json list = Json::parse(urls->body);
  // The unknown id 777 stands between two known ones, so a row or gap left for it would push 2001
  // away from row 5 or change the total.
  ASSERT_EQ(list["Data"].size(), 10u) << urls->body;
  EXPECT_EQ(list["Data"][0].dump(),
            R"({"Name":"Harbor Keeper","Project":2003,"AdType":1,"FileLink":"2003/icon.png",)"
            R"("DownloadLink":"https://play.google.com/store/apps/details?id=com.duskmere.harborkeeper"})");
  EXPECT_EQ(list["Data"][5]["Project"], 2001);

  auto probe = Get("/");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 200);
  auto consent = Get(std::string(backend::kConsentLookupPath));
  ASSERT_TRUE(consent);
  EXPECT_EQ(Json::parse(consent->body), Json({{"is_request_in_eea_or_unknown", false}}));
}

TEST_F(BackendServer, TheConsentLookupAnswersInTheEeaWhenToldTo) {
  // Replaces the server SetUp started. The client is rebuilt with it, since the new server may get
  // another port.
  Serve(backend::DemoProjectsJson(), true);
  auto consent = Get(std::string(backend::kConsentLookupPath));
  ASSERT_TRUE(consent);
  EXPECT_EQ(Json::parse(consent->body)["is_request_in_eea_or_unknown"], true);
}

// What the game looks for in a refusal: "failed", "sorry", "invalid" or "mismatch" in
// any case (the placement check without "failed"), and for the ad ids "Failed",
// "Invalid" or "No Data" as written.
bool GameReadsAsRefusal(const std::string& text, std::string_view path) {
  std::string lower = text;
  // tolower needs a value in the unsigned char range. A plain char can be negative for bytes above
  // 127, and passing that on is undefined behaviour.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (path == backend::kFetchServerAdIdsPath)
    return text.find("Failed") != std::string::npos || text.find("Invalid") != std::string::npos ||
           text.find("No Data") != std::string::npos;
  for (const char* word : {"sorry", "invalid", "mismatch"})
    if (lower.find(word) != std::string::npos) return true;
  return path != backend::kFetchAdPlacementsPath && lower.find("failed") != std::string::npos;
}

// These refusals come with status 200, so only the text tells the game. An empty signature is
// still a field that is present, so it counts as a wrong signature and not as a missing field. One
// assertion pins the exact text and another that the game's search recognises it: new wording has
// to satisfy both.
TEST_F(BackendServer, RefusesAWrongSignatureProjectOrPlatformWithPlainText) {
  const struct {
    std::string form;
    std::string_view refusal;
  } cases[] = {
      {ProjectForm("boatshooter-development-signature-0002"), backend::kInvalidSignature},
      {ProjectForm(""), backend::kInvalidSignature},
      {ProjectForm(kSignature, "Google", "4242"), backend::kInvalidProject},
      {ProjectForm(kSignature, "Apple"), backend::kInvalidPlatform},
      {ProjectForm(kSignature, "Windows"), backend::kInvalidPlatform},
  };
  for (std::string_view path : {backend::kFetchProjectPath, backend::kFetchAdPlacementsPath,
                                backend::kFetchServerAdIdsPath, backend::kFetchCrossPromoProjectPath}) {
    for (const auto& c : cases) {
      auto reply = Post(path, c.form);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 200) << path << " " << c.form;
      EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain") << path;
      EXPECT_EQ(reply->body, c.refusal) << path << " " << c.form;
      EXPECT_TRUE(GameReadsAsRefusal(reply->body, path)) << path << ": " << reply->body;
    }
  }
  // This endpoint takes numbered ids and a Count in place of ProjectForm's fields, so it is asked
  // outside the loop.
  auto urls = Post(backend::kFetchCrossPromoAdUrlPath, "ProjectId1=2001&Signature=wrong&Platform=Google&Count=1");
  ASSERT_TRUE(urls);
  EXPECT_EQ(urls->body, backend::kInvalidSignature);
}

TEST_F(BackendServer, SaysNoDataAndNoPromoMessageWhereTheProjectHasNone) {
  Json demo = Json::parse(backend::DemoProjectsJson());
  Json& google = demo["Projects"]["1001"]["Platforms"]["Google"];
  google.erase("Banners");
  google.erase("AdIds");
  for (auto& [id, app] : demo["PromotedApps"].items()) app.erase("PromoMessages");
  // The server gets a text snapshot, so a later change to demo reaches it only through another
  // Serve. google still refers into demo, which is how the CrossPromo edit below ends up in the
  // second dump.
  Serve(demo.dump());
  auto adIds = Post(backend::kFetchServerAdIdsPath, ProjectForm());
  ASSERT_TRUE(adIds);
  EXPECT_EQ(adIds->body, "No Data");
  auto catalogue = Post(backend::kFetchCrossPromoProjectPath, ProjectForm());
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->body, "No Promo Message Synced");

  // A project that promotes nothing hears an empty catalogue.
  google["CrossPromo"] = Json::array();
  Serve(demo.dump());
  auto empty = Post(backend::kFetchCrossPromoProjectPath, ProjectForm());
  ASSERT_TRUE(empty);
  // The promoted apps still have no messages here, yet the answer is two empty lists and not "No
  // Promo Message Synced": promoting nothing is told apart from promoting apps without messages.
  EXPECT_EQ(empty->body, "{\"Data\":[]}\n{\"Data\":[]}");
}

// The row without Version also has a wrong signature and still expects 400, so a form must be
// complete before its signature counts. "10O1" has a letter O in place of a zero. The oversized
// body is just one byte past kMaxBodyBytes, to test the edge of the limit.
TEST_F(BackendServer, AnswersBadInputWithA4xxAndAReasonAndGoesOnServing) {
  const struct {
    std::string method, path, body, type;
    int status;
    const char* reason;
  } cases[] = {
      {"POST", "/lmr/fetchproject.php", "ProjectId=1001&Signature", kFormType, 400, "malformed form"},
      {"POST", "/lmr/fetchproject.php", "ProjectId=1001&ProjectId=1002", kFormType, 400, "a name used before"},
      {"POST", "/lmr/fetchproject.php", "ProjectId=1001&Signature=x&Platform=Google", kFormType, 400,
       "missing form field Version"},
      {"POST", "/lmr/fetchproject.php", ProjectForm(kSignature, "Google", "10O1"), kFormType, 400,
       "ProjectId is not a decimal integer"},
      {"POST", "/lmr/fetchproject.php", R"({"ProjectId": 1001})", "application/json", 415,
       "application/x-www-form-urlencoded"},
      {"POST", "/vantorads/scripts/fetchcpadurl.php",
       std::string("ProjectId1=2001&Signature=") + kSignature + "&Platform=Google&Count=2", kFormType, 400,
       "missing form field ProjectId2"},
      {"POST", "/vantorads/scripts/fetchcpadurl.php",
       std::string("Signature=") + kSignature + "&Platform=Google&Count=-1", kFormType, 400, "Count"},
      {"POST", "/lmr/fetchproject.php", std::string(backend::kMaxBodyBytes + 1, 'a'), kFormType, 413,
       "request body too large"},
      {"GET", "/lmr/fetchproject.php", "", "", 405, "takes a form post"},
      {"POST", "/", "a=1", kFormType, 405, "answers GET"},
      {"GET", "/admin.php", "", "", 404, "no endpoint"},
      {"POST", "/lmr/../lmr/fetchproject.php", ProjectForm(), kFormType, 404, "no endpoint"},
  };
  for (const auto& c : cases) {
    httplib::Result reply = c.method == "GET" ? Get(c.path) : Post(c.path, c.body, c.type.c_str());
    ASSERT_TRUE(reply) << c.path;
    EXPECT_EQ(reply->status, c.status) << c.path << " " << c.body.substr(0, 80);
    // rfind at position 0 is a prefix test, so a charset may follow the media type.
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("text/plain", 0), 0u) << c.path;
    EXPECT_NE(reply->body.find(c.reason), std::string::npos) << c.path << ": " << reply->body;
    // Probing after each row ties a server that stopped to the request that stopped it.
    auto probe = Get("/");
    ASSERT_TRUE(probe) << "the server stopped after " << c.path;
    EXPECT_EQ(probe->status, 200);
  }
}

TEST_F(BackendServer, ServesACreativeByteForByteAndNothingOutsideTheCreativeFolder) {
  auto icon = Get("/vantorads/ads/2001/icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(icon->body, icon_);

  // The link has an ordinary name inside the creative folder. Its path text gives nothing away;
  // only following it shows that it ends at secret.txt.
  fs::create_symlink(folder_ / "secret.txt", folder_ / "ads" / "2001" / "link.png");
  const struct {
    const char* target;
    int status;
  } cases[] = {
      {"/vantorads/ads/../secret.txt", 400},
      {"/vantorads/ads/2001/../../secret.txt", 400},
      {"/vantorads/ads/%2e%2e/secret.txt", 400},
      {"/vantorads/ads/%2E%2E%2Fsecret.txt", 400},
      {"/vantorads/ads/2001%2F..%2F..%2Fsecret.txt", 400},
      {"/vantorads/ads//etc/passwd", 400},
      {"/vantorads/ads/%2Fetc%2Fpasswd", 400},
      {"/vantorads/ads/2001/..%5C..%5Csecret.txt", 400},
      {"/vantorads/ads/2001/icon.png%00.txt", 400},
      {"/vantorads/ads/2001/link.png", 400},  // a link out of the folder
      {"/vantorads/ads/2001/missing.png", 404},
      {"/vantorads/ads/2001", 404},  // a folder
      {"/vantorads/ads/", 400},
  };
  for (const auto& c : cases) {
    // Sent as written: the client must not tidy the path first.
    httplib::Request req;
    req.method = "GET";
    req.path = c.target;
    httplib::Result reply = client_->send(req);
    ASSERT_TRUE(reply) << c.target;
    // 400 stands for a path that is refused as such, 404 for an acceptable one that names no file,
    // such as missing.png or the folder 2001. The encoded rows spell the same characters as the
    // plain ones: %2e is a dot, %2F a slash, %5C a backslash.
    EXPECT_EQ(reply->status, c.status) << c.target << ": " << reply->body;
    EXPECT_EQ(reply->body.find("outside the creative folder"), std::string::npos) << c.target;
    EXPECT_EQ(reply->body.find("root:"), std::string::npos) << c.target;
  }
  auto again = Get("/vantorads/ads/2001/icon.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, icon_);
}

TEST_F(BackendServer, LogsEveryRequestOnOneLineWithItsFieldsInOrderAndTheSignatureMasked) {
  ASSERT_TRUE(Post(backend::kFetchAdPlacementsPath,
                   std::string("ProjectId=1001&Signature=") + kSignature + "&Platform=Google"));
  ASSERT_TRUE(Post(backend::kFetchProjectPath, ProjectForm("wrong-signature")));
  ASSERT_TRUE(Post(backend::kFetchProjectPath, "ProjectId=1001&Note=two%0Alines"));
  ASSERT_TRUE(Get("/vantorads/ads/2001/icon.png"));
  // Set after the four requests and before Log, which then waits until a line for each has
  // arrived.
  expectedLines_ = 4;
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "POST /lmr/fetchadplacements.php ProjectId=1001 Signature=*** Platform=Google -> 200");
  EXPECT_EQ(log[1],
            "POST /lmr/fetchproject.php ProjectId=1001 Signature=*** Version=1.0 Platform=Google Brand=Duskmere "
            "Category=Action -> 200 \"Invalid signature\"");
  // A prefix comparison that leaves the end of the line open. A malformed form is logged without
  // its fields, and the reason counts fields from 1, so Note is field 2. Its %0A stands for a
  // newline, which would break the one-line rule if it were logged raw.
  EXPECT_EQ(log[2].rfind("POST /lmr/fetchproject.php (malformed form) -> 400 \"malformed form: field 2 has a control "
                         "character in its value\"",
                         0),
            0u)
      << log[2];
  EXPECT_EQ(log[3], "GET /vantorads/ads/2001/icon.png -> 200");
  for (const std::string& line : log) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find(kSignature), std::string::npos);
  }
}

TEST(ResolveCreative, RefusesEveryPathThatLeavesTheFolder) {
  const fs::path root = fs::temp_directory_path() / ("backend-resolve-" + std::to_string(::getpid()));
  fs::create_directories(root / "ads" / "5");
  // This sibling's name also begins with "ads", so the text of its path starts just like that of
  // the creative folder.
  fs::create_directories(root / "ads-evil");
  std::ofstream(root / "ads" / "5" / "a.png") << "x";
  engine::Result<fs::path> ok = backend::ResolveCreative(root / "ads", "5/a.png");
  ASSERT_TRUE(ok) << ok.error().message;
  // The result is a canonical path, so the expected one is made canonical too; the temporary
  // folder may itself be reached through a link.
  EXPECT_EQ(*ok, fs::canonical(root / "ads" / "5" / "a.png"));
  // "5//a.png", "./5/a.png" and "5/../5/a.png" lead to the file that was just accepted as
  // "5/a.png" and are refused all the same: the spelling of the link counts, not only where it
  // ends.
  for (const char* link : {"", "/etc/passwd", "5//a.png", "./5/a.png", "5/../5/a.png", "..", "../ads-evil/x",
                           "5\\..\\a.png", "5/a.png\n"}) {
    EXPECT_FALSE(backend::ResolveCreative(root / "ads", link)) << link;
  }
  fs::create_directory_symlink(root / "ads-evil", root / "ads" / "evil");
  EXPECT_FALSE(backend::ResolveCreative(root / "ads", "evil/x"));
  fs::remove_all(root);
}

}  // namespace
