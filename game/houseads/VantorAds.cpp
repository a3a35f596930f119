// The house-ad engine's start-up (catalogue and creative-list requests), its creative
// cache and the rotation of the formats. The show operations are in VantorAdsShow.cpp.
#include "game/houseads/VantorAds.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/net/WebRequest.h"
#include "game/core/BackendService.h"
#include "game/core/JsonHelper.h"
#include "game/core/JsonRead.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorUtils.h"

namespace fs = std::filesystem;
using engine::WebRequest;
using nlohmann::json;

// [SECTION] Wire records

namespace {

// A null member counts as absent, as a record field left unset.
template <class T, class F>
void SetUnlessNull(const json& j, std::string_view name, T& field, F read) {
  if (const json* v = json_read::Member(j, name); v && !v->is_null()) field = read(*v, name);
}

}  // namespace

void from_json(const json& j, CrossPromoId& record) {
  if (!j.is_object()) json_read::Wrong("Data", "a list of project records");
  record = CrossPromoId{};
  SetUnlessNull(j, "Project", record.Project, json_read::ReadInt);
}

void from_json(const json& j, PromoText& record) {
  if (!j.is_object()) json_read::Wrong("Data", "a list of promo messages");
  record = PromoText{};
  SetUnlessNull(j, "Project", record.Project, json_read::ReadInt);
  SetUnlessNull(j, "PromoMessage", record.PromoMessage, json_read::ReadText);
}

void from_json(const json& j, CrossPromoURL& record) {
  if (!j.is_object()) json_read::Wrong("Data", "a list of creatives");
  record = CrossPromoURL{};
  SetUnlessNull(j, "Name", record.Name, json_read::ReadText);
  SetUnlessNull(j, "Project", record.Project, json_read::ReadInt);
  SetUnlessNull(j, "AdType", record.AdType, json_read::ReadInt);
  SetUnlessNull(j, "FileLink", record.FileLink, json_read::ReadText);
  SetUnlessNull(j, "DownloadLink", record.DownloadLink, json_read::ReadText);
}

namespace {

// [SECTION] The formats: one row per house-ad format, in the order of the format switches.
struct Format {
  AdTypes type;
  std::vector<std::int32_t> VantorAds::*list;
  std::int32_t VantorAds::*position;
  bool VantorAds::*ready;
  std::int32_t VantorAds::*filesCounter;
  bool (*enabled)();
  void (VantorAds::*request)();
};

const Format kFormats[] = {
    {AdTypes::ICON, &VantorAds::IconAds, &VantorAds::currentIcon, &VantorAds::isIconAdReady,
     &VantorAds::iconFilesCounter, &QNSettings::EnableIconAd, &VantorAds::RequestIconAd},
    {AdTypes::BANNER, &VantorAds::BannerAds, &VantorAds::currentBanner, &VantorAds::isBannerAdReady,
     &VantorAds::bannerFilesCounter, &QNSettings::EnableBannerAd, &VantorAds::RequestBanneAd},
    {AdTypes::INTERSTITIAL, &VantorAds::InterstitialAds, &VantorAds::currentInterstitial,
     &VantorAds::isInterstitialAdReady, &VantorAds::interstitialFilesCounter, &QNSettings::EnableInterstitialAd,
     &VantorAds::RequestInterstitialAd},
    {AdTypes::INTERSTITIALVIDEO, &VantorAds::InterstitialVideoAds, &VantorAds::currentInterstitialVideo,
     &VantorAds::isInterstitialVideoAdReady, &VantorAds::interstitialVideoFilesCounter,
     &QNSettings::EnableIntersitialVideoAd, &VantorAds::RequestInterstitialVideoAd},
    {AdTypes::VIDEO, &VantorAds::VideoAds, &VantorAds::currentVideo, &VantorAds::isVideoAdReady,
     &VantorAds::videoFilesCounter, &QNSettings::EnableVideoAd, &VantorAds::RequestVideoAd},
    {AdTypes::NATIVE, &VantorAds::NativeAds, &VantorAds::currentNative, &VantorAds::isNativeAdReady,
     &VantorAds::nativeFilesCounter, &QNSettings::EnableNativeAd, &VantorAds::RequestNativeAd},
    {AdTypes::NATIVEVIDEO, &VantorAds::NativeVideoAds, &VantorAds::currentNativeVideo,
     &VantorAds::isNativeVideoAdReady, &VantorAds::nativeVideoFilesCounter, &QNSettings::EnableNativeVideoAd,
     &VantorAds::RequestNativeVideoAd},
};

// Null for REWARDED and any value that is no house-ad format.
const Format* FindFormat(AdTypes type) {
  for (const Format& f : kFormats)
    if (f.type == type) return &f;
  return nullptr;
}

// The view templates, in the order they are loaded.
struct TemplateSlot {
  const char* name;
  const engine::Template* VantorAds::*slot;
};
const TemplateSlot kTemplates[] = {
    {"/IconAd", &VantorAds::iconTemplate},
    {"/BannerAd", &VantorAds::bannerTemplate},
    {"/InterstitialAd", &VantorAds::interstitialTemplate},
    {"/InterstitialVideoAd", &VantorAds::interstitialVideoTemplate},
    {"/NativeAd", &VantorAds::nativeTemplate},
    {"/NativeVideoAd", &VantorAds::nativeVideoTemplate},
    {"/VideoAd", &VantorAds::videoTemplate},
};

// Reply size caps: the two start-up lists as any reply in memory, each creative as any download.
engine::WebRequestDef ListReplyDef() {
  engine::WebRequestDef def;
  def.maxReplyBytes = WebRequest::kDefaultMaxReplyBytes;
  return def;
}
engine::WebRequestDef CreativeDef() {
  engine::WebRequestDef def;
  def.maxReplyBytes = WebRequest::kDefaultMaxDownloadBytes;
  return def;
}

constexpr const char* kDownloadFailed = "Ads download Failed.";

// The reply's lines, split at "\n" (a "\r" before it goes with the line break).
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A directory name read as a 32-bit decimal number: blanks around it and one sign allowed.
std::optional<std::int32_t> ReadDecimal(std::string_view name) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  bool negative = false;
  if (!name.empty() && (name.front() == '+' || name.front() == '-')) {
    negative = name.front() == '-';
    name.remove_prefix(1);
  }
  if (name.empty()) return std::nullopt;
  long long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// A project folder's name as the download handler makes it: a project id in plain decimal.
bool IsProjectFolderName(std::string_view name) {
  const std::optional<std::int32_t> id = ReadDecimal(name);
  return id && std::to_string(*id) == name;
}

// Empty when the link may name a cache file, else why not. The link is outside input: it
// must stay a plain relative path below the cache folder.
std::string RefuseLink(const std::string& link) {
  if (link.empty()) return "the file link is empty";
  for (char c : link) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "the file link holds a control character";
  }
  const std::string quoted = " (\"" + engine::Excerpt(link) + "\")";
  if (link.find('\\') != std::string::npos) return "the file link holds a backslash" + quoted;
  if (link.front() == '/') return "the file link is an absolute path" + quoted;
  std::string_view rest = link;
  for (bool first = true;; first = false) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty()) return "the file link has an empty segment" + quoted;
    if (segment == "..") return "the file link climbs out of the cache folder" + quoted;
    // The cache folder is the data folder, which holds the save file and the game's other
    // files beside the project folders: a creative lands in a project folder, never on one
    // of them.
    if (first && (slash == std::string_view::npos || !IsProjectFolderName(segment)))
      return "the file link names no file in a project folder" + quoted;
    if (slash == std::string_view::npos) return {};
    rest.remove_prefix(slash + 1);
  }
}

// Empty when `target` lies inside `root` with no symbolic link on the way below the root
// (the target itself included), else why not.
std::string RefuseCacheTarget(const fs::path& root, const fs::path& target) {
  const fs::path relative = target.lexically_normal().lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..")
    return "the file lies outside the cache folder (\"" + engine::Excerpt(target.string()) + "\")";
  fs::path walked = root;
  for (const fs::path& part : relative) {
    walked /= part;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(walked, ec);
    if (ec || !fs::exists(status)) return {};  // nothing below exists yet
    if (fs::is_symlink(status))
      return "a symbolic link lies on the way to the file (\"" + engine::Excerpt(walked.string()) + "\")";
  }
  return {};
}

}  // namespace

// [SECTION] Events

engine::Event<>& VantorAds::OnAdsInitialized() {
  static engine::Event<> event;
  return event;
}

engine::Event<>& VantorAds::OnVideoAdReady() {
  static engine::Event<> event;
  return event;
}

// [SECTION] Start-up

void VantorAds::Initialize() {
  if (isInitialized) return;
  // A start-up still waiting for its replies is not started twice (a request made in the
  // meantime lands here): two would each append the whole catalogue to adData.
  if (!startup_.IsDone()) return;
  const std::string root =
      std::string(kTemplateRoot) + EnumName(SharedUtils::GameOrientation);
  for (const TemplateSlot& t : kTemplates) this->*t.slot = engine::Resources::LoadTemplate(root + t.name);
  startup_ = StartRoutine(FetchProjectsMeta());
  // Once per engine: a start-up that failed and is started again by a request does not
  // subscribe a second time.
  if (!sceneChangeSubscribed_) {
    engine::SceneManager::activeSceneChanged().Add({this, &VantorAds::OnSceneChanged});
    sceneChangeSubscribed_ = true;
  }
}

engine::Routine VantorAds::FetchProjectsMeta() {
  if (SharedUtils::ProjectID == -1) {
    SharedUtils::ShowError_QN("Project Id Not Created. Sync Project First");
    co_return;
  }
  std::shared_ptr<WebRequest> request =
      WebRequest::Post(BackendService::Url(kCatalogueScript),
                       {
                           {"ProjectId", std::to_string(SharedUtils::ProjectID)},
                           {"Signature", SharedUtils::Signature},
                           {"Platform", EnumName(SharedUtils::Platform)},
                           {"Brand", EnumName(SharedUtils::Brand)},
                           {"Category", EnumName(SharedUtils::Category)},
                       },
                       ListReplyDef());
  co_await *request;
  if (request->result() != WebRequest::Result::Success) {
    SharedUtils::ShowError_QN(request->error());
    co_return;
  }
  const std::string& text = request->text();
  if (SharedUtils::HasError_QN(text)) co_return;
  if (text.find("No Promo Message Synced") != std::string::npos) co_return;
  std::string why;
  std::optional<Catalogue> catalogue = ReadCatalogue(text, why);
  if (!catalogue) {
    // Straight to the engine's error log, whatever the logging switch, as every failure
    // to read backend data is.
    engine::Log::Error("Orvanta: the house-ad catalogue from the server could not be read (" + why +
                       "); house ads stay off");
    co_return;
  }
  projects = catalogue->projects;
  request.reset();
  engine::RoutineHandle configure = StartRoutine(ConfigureBaseAds(projects, std::move(catalogue->promoTexts)));
  co_await configure;
}

engine::Routine VantorAds::ConfigureBaseAds(std::vector<std::int32_t> projects, std::vector<PromoText> promoTxt) {
  WebRequest::Fields fields;
  fields.reserve(projects.size() + 3);
  for (std::size_t k = 0; k < projects.size(); ++k)
    fields.emplace_back("ProjectId" + std::to_string(k + 1), std::to_string(projects[k]));
  fields.emplace_back("Signature", SharedUtils::Signature);
  fields.emplace_back("Platform", EnumName(SharedUtils::Platform));
  fields.emplace_back("Count", std::to_string(projects.size()));
  std::shared_ptr<WebRequest> request =
      WebRequest::Post(BackendService::Url(kCreativeListScript), fields, ListReplyDef());
  co_await *request;
  if (request->result() != WebRequest::Result::Success) {
    SharedUtils::ShowError_QN(request->error());
    co_return;
  }
  if (SharedUtils::HasError_QN(request->text())) {
    SharedUtils::ShowError_QN(request->text());
    co_return;
  }
  std::string why;
  std::optional<std::vector<CrossPromoURL>> url = ReadCreativeList(request->text(), why);
  if (!url) {
    engine::Log::Error("Orvanta: the house-ad creative list from the server could not be read (" + why +
                       "); house ads stay off");
    co_return;
  }
  request.reset();
  ImportCreativeList(projects, *url, promoTxt);

  isInitialized = true;
  ShuffleAdCounters();
  CleanExtraAds();
  if (adData.empty()) {
    SharedUtils::ShowWarning_QN("No Ids Fetched. Please check the server");
    co_return;
  }
  OnAdsInitialized().Invoke();
  for (const Format& f : kFormats)
    if (f.enabled()) (this->*f.request)();
}

std::optional<VantorAds::Catalogue> VantorAds::ReadCatalogue(std::string_view reply, std::string& why) {
  std::vector<std::string> lines = Lines(reply);
  // The ids may come under "Id" or under "Project"; both read as the record's Project.
  if (lines[0].find("Id") != std::string::npos) ReplaceAll(lines[0], "Id", "Project");
  if (lines.size() < 2) {
    why = "it holds one line where the project ids and the promo messages are two";
    return std::nullopt;
  }
  std::optional<std::vector<CrossPromoId>> ids = JsonHelper::FromJson<CrossPromoId>(lines[0], &why);
  if (!ids) {
    why = "the project ids: " + why;
    return std::nullopt;
  }
  std::optional<std::vector<PromoText>> promo = JsonHelper::FromJson<PromoText>(lines[1], &why);
  if (!promo) {
    why = "the promo messages: " + why;
    return std::nullopt;
  }
  Catalogue catalogue;
  catalogue.projects.reserve(ids->size());
  for (const CrossPromoId& id : *ids) catalogue.projects.push_back(id.Project);
  catalogue.promoTexts = std::move(*promo);
  return catalogue;
}

std::optional<std::vector<CrossPromoURL>> VantorAds::ReadCreativeList(std::string_view reply, std::string& why) {
  std::optional<std::vector<CrossPromoURL>> url = JsonHelper::FromJson<CrossPromoURL>(reply, &why);
  if (!url) why = "the creatives: " + why;
  return url;
}

void VantorAds::ImportCreativeList(const std::vector<std::int32_t>& catalogue, const std::vector<CrossPromoURL>& url,
                                   const std::vector<PromoText>& promoTxt) {
  // The entries and messages of each project, in reply order: each project then walks only
  // its own, with the same outcome as walking the whole reply for every project.
  std::unordered_map<std::int32_t, std::vector<const CrossPromoURL*>> entries;
  for (const CrossPromoURL& entry : url) entries[entry.Project].push_back(&entry);
  std::unordered_map<std::int32_t, std::vector<std::string>> messages;
  for (const PromoText& text : promoTxt) messages[text.Project].push_back(text.PromoMessage);

  auto join = [](std::vector<std::int32_t>& list, std::int32_t i) {
    // Index i is only ever added while project i is read, so "not held yet" is "not last".
    if (list.empty() || list.back() != i) list.push_back(i);
  };
  // GetLinks over the project's own entries, without copying them.
  auto links = [](const std::vector<const CrossPromoURL*>& own, AdTypes type) {
    std::vector<std::string> result;
    for (const CrossPromoURL* entry : own)
      if (entry->AdType == static_cast<std::int32_t>(type)) result.push_back(entry->FileLink);
    return result;
  };

  adData.reserve(adData.size() + catalogue.size());
  for (std::size_t n = 0; n < catalogue.size(); ++n) {
    const auto i = static_cast<std::int32_t>(n);
    const std::int32_t project = catalogue[n];
    adData.push_back(AdData{});
    AdData& record = adData.back();
    record.project = project;
    auto own = entries.find(project);
    if (own == entries.end()) continue;
    bool first = true;
    for (const CrossPromoURL* entry : own->second) {
      if (first) {
        first = false;
        record.name = entry->Name;
        record.downloadLink = entry->DownloadLink;
        if (auto m = messages.find(project); m != messages.end()) record.promoMessage = m->second;  // else absent
        record.interstitialFileLink = links(own->second, AdTypes::INTERSTITIAL);
        record.videoFileLink = links(own->second, AdTypes::VIDEO);
        record.interstitialVideoLink = links(own->second, AdTypes::INTERSTITIALVIDEO);
      }
      const bool hasLink = !entry->FileLink.empty();
      switch (static_cast<AdTypes>(entry->AdType)) {
        case AdTypes::ICON:
          record.iconFileLink = entry->FileLink;
          if (hasLink) {
            join(IconAds, i);
            join(BannerAds, i);
          }
          break;
        case AdTypes::INTERSTITIAL:
          if (hasLink) {
            join(InterstitialAds, i);
            join(NativeAds, i);
          }
          break;
        case AdTypes::VIDEO:
          if (hasLink) join(VideoAds, i);
          break;
        case AdTypes::INTERSTITIALVIDEO:
          if (hasLink) {
            join(InterstitialVideoAds, i);
            join(NativeVideoAds, i);
          }
          break;
        default:
          break;
      }
    }
  }
}

std::vector<std::string> VantorAds::GetLinks(std::int32_t project, std::int32_t adType,
                                             const std::vector<CrossPromoURL>& url) {
  std::vector<std::string> links;
  for (const CrossPromoURL& entry : url)
    if (entry.Project == project && entry.AdType == adType) links.push_back(entry.FileLink);
  return links;
}

std::optional<std::vector<std::string>> VantorAds::GetPromoMessages(std::int32_t project,
                                                                    const std::vector<PromoText>& promoText) {
  std::vector<std::string> messages;
  for (const PromoText& text : promoText)
    if (text.Project == project) messages.push_back(text.PromoMessage);
  if (messages.empty()) return std::nullopt;
  return messages;
}

// [SECTION] The creative cache

fs::path VantorAds::CacheRoot() { return fs::absolute(engine::Application::persistentDataPath()).lexically_normal(); }

bool VantorAds::FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<fs::path> VantorAds::CachePath(const std::string& link, std::string& why) {
  why = RefuseLink(link);
  if (!why.empty()) return std::nullopt;
  const fs::path root = CacheRoot();
  fs::path path = (root / link).lexically_normal();
  why = RefuseCacheTarget(root, path);
  if (!why.empty()) return std::nullopt;
  return path;
}

double VantorAds::FileAgeHours(const fs::path& path) const {
  engine::Result<std::chrono::system_clock::time_point> created = engine::FileCreationTime(path);
  if (!created) return std::numeric_limits<double>::infinity();
  const auto now = wallClock ? wallClock() : std::chrono::system_clock::now();
  return std::chrono::duration<double, std::ratio<3600>>(now - *created).count();
}

engine::Routine VantorAds::AdDownloadHandler(std::string downloadURL, std::string saveURL, AdTypes adType,
                                             int totalFiles) {
  const fs::path root = CacheRoot();
  const fs::path target = fs::path(saveURL).lexically_normal();
  // The path is checked again here, just before anything is written: the handler writes
  // only inside the cache folder, never through a link planted in it.
  if (std::string why = RefuseCacheTarget(root, target); !why.empty()) {
    SharedUtils::ShowWarning_QN(kDownloadFailed + why);
    co_return;
  }
  if (const Format* f = FindFormat(adType)) {
    const std::vector<std::int32_t>& list = this->*f->list;
    const std::int32_t position = this->*f->position;
    if (position >= 0 && std::size_t(position) < list.size() && std::size_t(list[position]) < adData.size()) {
      const fs::path folder = root / std::to_string(adData[list[position]].project);
      std::error_code ec;
      if (fs::is_symlink(fs::symlink_status(folder, ec))) {
        SharedUtils::ShowWarning_QN(kDownloadFailed + std::string("the project folder is a symbolic link (\"") +
                                    engine::Excerpt(folder.string()) + "\")");
        co_return;
      }
      fs::create_directory(folder, ec);  // a failure shows as the download's own
    }
  }
  std::shared_ptr<WebRequest> request = WebRequest::Download(downloadURL, target, CreativeDef());
  co_await *request;
  if (request->result() != WebRequest::Result::Success) {
    SharedUtils::ShowWarning_QN(kDownloadFailed + request->error());
    co_return;
  }
  request.reset();
  co_await engine::RealSeconds(1);
  AdRequestCompleted(adType, totalFiles);
  SharedUtils::ShowWarning_QN("Ads download Complete.");
}

namespace {

// A download's temporary file, as the engine names it beside its target: "." + the file's
// name + ".part-" + six characters.
bool IsLeftDownload(const std::string& name) {
  constexpr std::string_view kPart = ".part-";
  const std::size_t at = name.rfind(kPart);
  return name.size() > 1 && name.front() == '.' && at != std::string::npos && at > 1 &&
         name.size() == at + kPart.size() + 6;
}

// The temporary files of downloads that a process end cut off, anywhere in a kept project
// folder: regular files only, never following a link. Runs before this start's first
// request, so no download of this process is under way.
void RemoveLeftDownloads(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> left;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (fs::is_regular_file(it->symlink_status(statusError)) && IsLeftDownload(it->path().filename().string()))
      left.push_back(it->path());
  }
  for (const fs::path& file : left) fs::remove(file, ec);
}

}  // namespace

void VantorAds::CleanExtraAds() {
  const fs::path root = CacheRoot();
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    // A real directory only: a link is never followed, whatever its name.
    if (!fs::is_directory(it->symlink_status(statusError))) continue;
    std::optional<std::int32_t> id = ReadDecimal(it->path().filename().string());
    if (!id) continue;
    if (std::find(projects.begin(), projects.end(), *id) == projects.end())
      stale.push_back(it->path());
    else
      RemoveLeftDownloads(it->path());
  }
  for (const fs::path& folder : stale) {
    std::error_code removeError;
    fs::remove_all(folder, removeError);  // links inside are removed, not followed
    if (removeError)
      SharedUtils::ShowWarning_QN("Cannot remove the old ads folder " + folder.string() + ": " + removeError.message());
  }
}

// [SECTION] Rotation and requests

void VantorAds::RequestIconAd() { Request(AdTypes::ICON); }
void VantorAds::RequestBanneAd() { Request(AdTypes::BANNER); }
void VantorAds::RequestInterstitialAd() { Request(AdTypes::INTERSTITIAL); }
void VantorAds::RequestInterstitialVideoAd() { Request(AdTypes::INTERSTITIALVIDEO); }
void VantorAds::RequestVideoAd() { Request(AdTypes::VIDEO); }
void VantorAds::RequestNativeAd() { Request(AdTypes::NATIVE); }
void VantorAds::RequestNativeVideoAd() { Request(AdTypes::NATIVEVIDEO); }

void VantorAds::Request(AdTypes adType) {
  const Format& f = *FindFormat(adType);
  if (!isInitialized || (this->*f.list).empty()) {
    Initialize();
    return;
  }
  this->*f.ready = false;
  AdRequestHandler(adType);
}

void VantorAds::SetNextAdCounter(AdTypes adType) {
  const Format* f = FindFormat(adType);
  if (!f) return;
  std::int32_t& position = this->*f->position;
  std::vector<std::int32_t>& list = this->*f->list;
  ++position;
  if (position >= 0 && std::size_t(position) < list.size()) return;
  ++seedValue;
  VantorUtils::Shuffle(list, seedValue);
  position = 0;
}

void VantorAds::ShuffleAdCounters() {
  for (const Format& f : kFormats) {
    ++seedValue;
    VantorUtils::Shuffle(this->*f.list, seedValue);
  }
}

void VantorAds::AdRequestHandler(AdTypes adType) {
  const Format* f = FindFormat(adType);
  if (!f || (this->*f->list).empty()) return;
  SetNextAdCounter(adType);
  const std::int32_t index = (this->*f->list)[this->*f->position];
  if (index < 0 || std::size_t(index) >= adData.size()) return;
  AdData& project = adData[index];

  // One step of a per-project file position, wrapping at the length of its links.
  auto advance = [](std::int32_t& counter, const std::vector<std::string>& links) {
    ++counter;
    if (counter < 0 || std::size_t(counter) >= links.size()) counter = 0;
  };
  // The link at a position, or nothing when the project has none there.
  auto at = [](const std::vector<std::string>& links, std::int32_t counter) -> std::optional<std::string> {
    if (counter < 0 || std::size_t(counter) >= links.size()) return std::nullopt;
    return links[counter];
  };
  struct File {
    std::optional<std::string> link;
    const char* missing;  // why there is no link
  };
  const File icon{project.iconFileLink, "the project has no icon"};
  std::vector<File> files;
  switch (adType) {
    case AdTypes::ICON:
    case AdTypes::BANNER:
      files = {icon};
      break;
    case AdTypes::INTERSTITIAL:
    case AdTypes::NATIVE:
      advance(project.interstitialFileCounter, project.interstitialFileLink);
      files = {{at(project.interstitialFileLink, project.interstitialFileCounter), "the project has no image"}, icon};
      break;
    case AdTypes::VIDEO:
      advance(project.videoFileCounter, project.videoFileLink);
      files = {{at(project.videoFileLink, project.videoFileCounter), "the project has no video"}};
      break;
    case AdTypes::INTERSTITIALVIDEO:
      advance(project.interstitialVideoCounter, project.interstitialVideoLink);
      advance(project.interstitialFileCounter, project.interstitialFileLink);
      files = {{at(project.interstitialVideoLink, project.interstitialVideoCounter), "the project has no video"},
               {at(project.interstitialFileLink, project.interstitialFileCounter), "the project has no image"},
               icon};
      break;
    case AdTypes::NATIVEVIDEO:
      advance(project.interstitialVideoCounter, project.interstitialVideoLink);
      files = {{at(project.interstitialVideoLink, project.interstitialVideoCounter), "the project has no video"}, icon};
      break;
    default:
      return;
  }

  const int total = static_cast<int>(files.size());
  for (const File& file : files) {
    // A file that cannot be fetched is a failed download: it is never counted, so the
    // format stays not ready.
    if (!file.link) {
      SharedUtils::ShowWarning_QN(std::string(kDownloadFailed) + file.missing);
      continue;
    }
    std::string why;
    std::optional<fs::path> path = CachePath(*file.link, why);
    if (!path) {
      SharedUtils::ShowWarning_QN(kDownloadFailed + why);
      continue;
    }
    if (FileExists(path->string()) && IsFileFresh(FileAgeHours(*path))) {
      AdRequestCompleted(adType, total);
    } else {
      StartRoutine(AdDownloadHandler(BackendService::Url(kAdsFolder) + *file.link, path->string(), adType, total));
    }
  }
}

void VantorAds::AdRequestCompleted(AdTypes adType, int TotalFiles) {
  const Format* f = FindFormat(adType);
  if (!f) return;
  std::int32_t& count = this->*f->filesCounter;
  ++count;
  if (count != TotalFiles) return;
  this->*f->ready = true;
  count = 0;
  if (adType == AdTypes::VIDEO) OnVideoAdReady().Invoke();
}

std::string VantorAds::GetPromoText(int adIndex) {
  if (adIndex < 0 || std::size_t(adIndex) >= adData.size()) return {};
  const std::optional<std::vector<std::string>>& messages = adData[adIndex].promoMessage;
  // A project without messages shows none.
  if (!messages || messages->empty()) return {};
  return (*messages)[engine::Random::Range(0, static_cast<int>(messages->size()))];
}

void VantorAds::OnSceneChanged(const std::string& /*current*/, const std::string& next) {
  if (next == "MainMenu") return;
  OnVideoAdReady().Remove({this, &VantorAds::ShowVideoAd});
}

void VantorAds::OnDestroy() {
  // The class-wide event outlives this engine: nothing of it may call here again.
  engine::Event<>& ready = OnVideoAdReady();
  for (int before = -1; ready.Count() != before;) {
    before = ready.Count();
    ready.Remove({this, &VantorAds::ShowVideoAd});
  }
  if (sceneChangeSubscribed_ && engine::Engine::HasCurrent())
    engine::SceneManager::activeSceneChanged().Remove({this, &VantorAds::OnSceneChanged});
  sceneChangeSubscribed_ = false;
}
