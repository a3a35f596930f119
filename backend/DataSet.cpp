/*
 * Turns projects.json into a DataSet and refuses the whole document at its first fault.
 * LoadDataSet reads and parses the file, then ReadDataSet walks the tree, handing each platform
 * record to ReadPlatform and each promoted app to ReadApp. The small readers take a value with its
 * path, such as "Projects.7.Platforms.Google", and throw a FormatError naming that path;
 * ReadDataSet catches it and returns an Error. SeedDemoData can supply a first projects.json, so
 * it has to run before LoadDataSet to be of use. Signature lookups work on the finished set.
 */
#include "backend/DataSet.h"

#include <charconv>
#include <set>
#include <stdexcept>
#include <system_error>

#include "backend/Form.h"
#include "engine/core/Platform.h"

namespace backend {

namespace {

// A fault in the format: the member's path and what is wrong with it.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws and does not return, so the checks below can carry on as if the value were good. The
// FormatError is caught only in ReadDataSet, so a reader that may call this has to run inside that
// function's try block.
[[noreturn]] void Fault(const std::string& where, const std::string& what) {
  throw FormatError(where + ": " + what);
}

// Returns a reference into `object`, not a copy, so the document must outlive it. Used for
// required members; optional ones are looked up with find() at the place that reads them.
const Json& Member(const Json& object, const std::string& where, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) Fault(where, std::string("the member \"") + name + "\" is missing");
  return *it;
}

// Hands the same value back so that calls can be nested, as in Object(Member(...)). Run it before
// OnlyMembers, which walks keys and does not itself check that it got an object.
const Json& Object(const Json& value, const std::string& where) {
  if (!value.is_object()) Fault(where, "not an object");
  return value;
}

const Json& Array(const Json& value, const std::string& where) {
  if (!value.is_array()) Fault(where, "not an array");
  return value;
}

// An empty text passes; a caller that needs content has to check for it, as ReadDataSet does for
// Signature.
std::string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Fault(where, "not a text");
  return value.get<std::string>();
}

// Goes by how the number is written: 2 passes, 2.0 is held as a floating-point value and is
// refused. Reading into 64 bits first lets 3000000000 be reported as out of range instead of being
// cut down to 32 bits.
std::int32_t Int32(const Json& value, const std::string& where) {
  if (!value.is_number_integer()) Fault(where, "not an integer");
  const auto v = value.get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) Fault(where, "outside the 32-bit range");
  return std::int32_t(v);
}

// Only checks, since the value stays in the JSON row that is kept. Whole and fractional numbers
// both pass, so an AdTimer may be 30 or 30.5.
void Number(const Json& value, const std::string& where) {
  if (!value.is_number()) Fault(where, "not a number");
}

void Bool(const Json& value, const std::string& where) {
  if (!value.is_boolean()) Fault(where, "not true or false");
}

// Every member of `object` must be one of `known`.
void OnlyMembers(const Json& object, const std::string& where, std::initializer_list<const char*> known) {
  // Without this a misspelt optional member, say "Banner" for "Banners", would be skipped silently
  // and read as absent. A new member must therefore be added to the caller's list as well as to
  // the code that reads it.
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (const char* k : known) found = found || key == k;
    if (!found) Fault(where + "." + key, "not a member of this record");
  }
}

std::int32_t IdKey(const std::string& key, const std::string& where) {
  int id = 0;
  if (!ParseDecimalInt32(key, id) || id < 0) Fault(where, "the key is not a project id (a decimal number)");
  return id;
}

// Parses the digits after the first character as one hexadecimal number, red in the highest byte:
// "#1E90FF" gives 0x1E90FF, which is 2003199.
std::uint32_t Colour(const Json& value, const std::string& where) {
  const std::string text = Text(value, where);
  std::uint32_t rgb = 0;
  // Skipping the first character only when there is one keeps the start from passing the end on an
  // empty text. The parse runs before the length is known to be right, so its result counts only
  // after the test below.
  const auto [end, ec] =
      std::from_chars(text.data() + (text.empty() ? 0 : 1), text.data() + text.size(), rgb, 16);
  // The end test catches a stray character in the middle: "#12G456" has the right length, but
  // parsing stops at the G.
  if (text.size() != 7 || text[0] != '#' || ec != std::errc() || end != text.data() + text.size())
    Fault(where, "not a colour \"#RRGGBB\"");
  return rgb;
}

// Rows of fixed members, each checked by `check(row, where)`; kept as they are.
template <class Check>
Json Rows(const Json& parent, const std::string& where, const char* name, Check check) {
  // A missing list is the same as an empty one. The result is a copy of the JSON array, so it does
  // not depend on the document afterwards.
  auto it = parent.find(name);
  if (it == parent.end()) return Json::array();
  const std::string at = where + "." + name;
  Array(*it, at);
  for (std::size_t i = 0; i < it->size(); ++i)
    check(Object((*it)[i], at + "[" + std::to_string(i) + "]"), at + "[" + std::to_string(i) + "]");
  return *it;
}

// Each part of a platform record may be left out, but a row that is present must have all its
// members. Switches, placements, banners and ad ids stay JSON once checked; only the
// cross-promotion ids are turned into numbers.
PlatformRecord ReadPlatform(const Json& value, const std::string& where) {
  Object(value, where);
  OnlyMembers(value, where, {"Switches", "Placements", "Banners", "AdIds", "CrossPromo"});
  PlatformRecord record;
  if (auto it = value.find("Switches"); it != value.end()) {
    const std::string at = where + ".Switches";
    Object(*it, at);
    OnlyMembers(*it, at,
                {"TestAds", "ShowAds", "ShowCrossPromo", "EnableLog", "CampaignType", "CampaignOverride"});
    // The contains() test has to come first: indexing a const Json object with an absent key is
    // undefined behaviour.
    for (const char* flag : {"TestAds", "ShowAds", "ShowCrossPromo", "EnableLog"})
      if (it->contains(flag)) Bool((*it)[flag], at + "." + flag);
    for (const char* number : {"CampaignType", "CampaignOverride"})
      if (it->contains(number)) Int32((*it)[number], at + "." + number);
    record.switches = *it;
  }
  record.placements = Rows(value, where, "Placements", [](const Json& row, const std::string& at) {
    OnlyMembers(row, at, {"Placement", "PlacementType", "Use"});
    Text(Member(row, at, "Placement"), at + ".Placement");
    Text(Member(row, at, "PlacementType"), at + ".PlacementType");
    Int32(Member(row, at, "Use"), at + ".Use");
  });
  record.banners = Rows(value, where, "Banners", [](const Json& row, const std::string& at) {
    OnlyMembers(row, at, {"Platform", "BannerSize", "BannerPosition", "AdTimer"});
    Text(Member(row, at, "Platform"), at + ".Platform");
    Int32(Member(row, at, "BannerSize"), at + ".BannerSize");
    Int32(Member(row, at, "BannerPosition"), at + ".BannerPosition");
    Number(Member(row, at, "AdTimer"), at + ".AdTimer");
  });
  record.adIds = Rows(value, where, "AdIds", [](const Json& row, const std::string& at) {
    OnlyMembers(row, at, {"Platform", "Network", "AdKey"});
    Text(Member(row, at, "Platform"), at + ".Platform");
    Text(Member(row, at, "Network"), at + ".Network");
    Text(Member(row, at, "AdKey"), at + ".AdKey");
  });
  if (auto it = value.find("CrossPromo"); it != value.end()) {
    const std::string at = where + ".CrossPromo";
    Array(*it, at);
    // Order and repeats are kept. Whether each id names a promoted app is checked at the end of
    // ReadDataSet, because the apps have not been read yet.
    for (std::size_t i = 0; i < it->size(); ++i)
      record.crossPromo.push_back(Int32((*it)[i], at + "[" + std::to_string(i) + "]"));
  }
  return record;
}

// A FileLink lands in its app's folder of the game's cache and below ads/ here: the
// app's id, '/', then plain names (no "." or "..", no empty part, no '\\').
bool IsSafeFileLink(const std::string& link, std::int32_t app) {
  // The slash belongs to the prefix, so app 7 does not accept "70/icon.png".
  const std::string prefix = std::to_string(app) + "/";
  if (!link.starts_with(prefix) || link.size() == prefix.size()) return false;
  std::string_view rest = std::string_view(link).substr(prefix.size());
  // Takes one name per round. "7/a/b.png" checks "a", then "b.png", and passes; "7/a/" leaves an
  // empty last part and fails. Only whole names of "." or ".." are refused, so "a..b" passes.
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos)
      return false;
    // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would otherwise
    // be negative and count as control characters.
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

PromotedApp ReadApp(std::int32_t id, const Json& value, const std::string& where) {
  Object(value, where);
  OnlyMembers(value, where, {"Name", "DownloadLink", "PromoMessages", "Creatives", "Art"});
  PromotedApp app;
  app.id = id;
  app.name = Text(Member(value, where, "Name"), where + ".Name");
  app.downloadLink = Text(Member(value, where, "DownloadLink"), where + ".DownloadLink");
  if (auto it = value.find("PromoMessages"); it != value.end()) {
    Array(*it, where + ".PromoMessages");
    for (std::size_t i = 0; i < it->size(); ++i)
      app.promoMessages.push_back(Text((*it)[i], where + ".PromoMessages[" + std::to_string(i) + "]"));
  }
  // Called for its checks and for the lambda's effect of filling app.creatives; the returned copy
  // of the rows is dropped.
  Rows(value, where, "Creatives", [&](const Json& row, const std::string& at) {
    OnlyMembers(row, at, {"AdType", "FileLink", "Size"});
    Creative c;
    // Size is optional; without it, width and height keep their initial values. The lower bound
    // also refuses zero and negative sides.
    if (auto size = row.find("Size"); size != row.end()) {
      Array(*size, at + ".Size");
      if (size->size() != 2) Fault(at + ".Size", "not [width, height]");
      c.width = Int32((*size)[0], at + ".Size[0]");
      c.height = Int32((*size)[1], at + ".Size[1]");
      if (c.width < 16 || c.height < 16 || c.width > 2048 || c.height > 2048 || c.width % 2 || c.height % 2)
        Fault(at + ".Size", "each side must be even, from 16 to 2048");
    }
    c.adType = Int32(Member(row, at, "AdType"), at + ".AdType");
    c.fileLink = Text(Member(row, at, "FileLink"), at + ".FileLink");
    if (!IsSafeFileLink(c.fileLink, id))
      Fault(at + ".FileLink",
            "must be \"" + std::to_string(id) + "/<file>\" without \".\", \"..\" or empty parts");
    app.creatives.push_back(std::move(c));
  });
  // Art may be missing as a whole, but once present it needs every one of its members. Scene names
  // are matched exactly, in lower case.
  if (auto it = value.find("Art"); it != value.end()) {
    const std::string at = where + ".Art";
    Object(*it, at);
    OnlyMembers(*it, at, {"Title", "Scene", "SkyTop", "SkyHorizon", "Sea", "Sun", "Accent"});
    ArtStyle art;
    art.title = Text(Member(*it, at, "Title"), at + ".Title");
    art.scene = Text(Member(*it, at, "Scene"), at + ".Scene");
    static const std::set<std::string> scenes = {"speedboat", "island", "lighthouse", "submarine"};
    if (!scenes.count(art.scene)) Fault(at + ".Scene", "not one of speedboat, island, lighthouse, submarine");
    art.skyTop = Colour(Member(*it, at, "SkyTop"), at + ".SkyTop");
    art.skyHorizon = Colour(Member(*it, at, "SkyHorizon"), at + ".SkyHorizon");
    art.sea = Colour(Member(*it, at, "Sea"), at + ".Sea");
    art.sun = Colour(Member(*it, at, "Sun"), at + ".Sun");
    art.accent = Colour(Member(*it, at, "Accent"), at + ".Accent");
    app.art = std::move(art);
  }
  return app;
}

}  // namespace

bool IsPlatformName(std::string_view name) {
  for (const char* p : kPlatformNames)
    if (name == p) return true;
  return false;
}

// Gathers the differences of all bytes with OR, so a bit once set stays set, and the loop covers
// the whole of `a` wherever the first mismatch lies. "ab" and "ac" differ by 0x62 ^ 0x63 = 1.
// Unequal lengths start `diff` at 1, so a shared beginning is not enough.
bool SameText(std::string_view a, std::string_view b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

// Compares with every project even after a match; |= on the call's result does not short-circuit
// as || would.
bool DataSet::IsKnownSignature(std::string_view signature) const {
  bool known = false;
  for (const auto& [id, project] : projects) known |= SameText(project.signature, signature);
  return known;
}

engine::Result<DataSet> ReadDataSet(const Json& document, const std::filesystem::path& folder) {
  DataSet data;
  data.folder = folder;
  try {
    Object(document, "the document");
    OnlyMembers(document, "the document", {"Projects", "PromotedApps"});
    const Json& projects = Object(Member(document, "the document", "Projects"), "Projects");
    for (const auto& [key, value] : projects.items()) {
      const std::string where = "Projects." + key;
      Project project;
      project.id = IdKey(key, where);
      Object(value, where);
      OnlyMembers(value, where, {"Name", "Signature", "Platforms"});
      project.name = Text(Member(value, where, "Name"), where + ".Name");
      project.signature = Text(Member(value, where, "Signature"), where + ".Signature");
      // SameText finds two empty texts equal, so an empty signature here would make an empty
      // argument to IsKnownSignature count as known.
      if (project.signature.empty()) Fault(where + ".Signature", "empty");
      const Json& platforms = Object(Member(value, where, "Platforms"), where + ".Platforms");
      for (const auto& [name, record] : platforms.items()) {
        const std::string at = where + ".Platforms." + name;
        // The message spells the names out by hand; keep it in step with kPlatformNames.
        if (!IsPlatformName(name)) Fault(at, "not a platform (Google, Apple, Amazon or UDP)");
        project.platforms[name] = ReadPlatform(record, at);
      }
      if (!data.projects.emplace(project.id, std::move(project)).second)
        Fault(where, "a project id used twice");
    }
    if (auto it = document.find("PromotedApps"); it != document.end()) {
      Object(*it, "PromotedApps");
      for (const auto& [key, value] : it->items()) {
        const std::string where = "PromotedApps." + key;
        const std::int32_t id = IdKey(key, where);
        if (!data.promotedApps.emplace(id, ReadApp(id, value, where)).second)
          Fault(where, "an app id used twice");
      }
    }
    // Has to follow both loops above, since projects are read before the apps they refer to. If
    // PromotedApps is left out, any CrossPromo entry is a fault.
    for (const auto& [id, project] : data.projects)
      for (const auto& [platform, record] : project.platforms)
        for (std::size_t i = 0; i < record.crossPromo.size(); ++i)
          if (!data.promotedApps.count(record.crossPromo[i]))
            Fault("Projects." + std::to_string(id) + ".Platforms." + platform + ".CrossPromo[" +
                      std::to_string(i) + "]",
                  "no promoted app " + std::to_string(record.crossPromo[i]));
  } catch (const FormatError& e) {
    return engine::Error{data.ProjectsFile().string() + ": " + e.what(), {}};
  }
  return data;
}

// Read failures keep their system error code; faults in the JSON or the format carry only a
// message. Each message begins with the file's path.
engine::Result<DataSet> LoadDataSet(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "projects.json";
  engine::Result<std::string> text = engine::ReadFile(file, engine::FileKind::SettingsAsset);
  if (!text) return engine::Error{file.string() + ": " + text.error().message, text.error().code};
  Json document;
  try {
    document = Json::parse(*text);
  } catch (const Json::exception& e) {
    return engine::Error{file.string() + ": not JSON: " + e.what(), {}};
  }
  return ReadDataSet(document, folder);
}

// Returns true when it wrote the file and false when one was already there, which is not an error.
// An existing file is left alone even if its content is faulty; LoadDataSet then reports that.
engine::Result<bool> SeedDemoData(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "projects.json";
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return false;
  // The result is judged by `ec`, because create_directories also returns false when the folder
  // already exists.
  std::filesystem::create_directories(folder, ec);
  if (ec) return engine::Error{"cannot create the data folder " + folder.string() + ": " + ec.message(), ec};
  engine::Status written = engine::WriteFileAtomically(file, DemoProjectsJson());
  if (!written) return written.error();
  return true;
}

}  // namespace backend
