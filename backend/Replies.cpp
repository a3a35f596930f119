/*
 * Picks and builds the reply to a decoded form. AnswerForm tests that the required fields are
 * present, lets CheckProject find the platform record, and hands that record to the builder for
 * the path. The ad-url endpoint takes its own route, because its form lists several app ids
 * instead of naming one project. Nothing here changes the data set.
 */
#include "backend/Replies.h"

#include <optional>
#include <variant>

namespace backend {

namespace {

// A form checked against the project it names: the record for its platform, or the reply
// that refuses it.
using Checked = std::variant<const PlatformRecord*, Reply>;

// Reports the first absent name in list order. A field that is present but empty passes, and is
// left to the later checks.
std::optional<Reply> MissingField(const Form& form, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!form.Find(name)) return Reply::Error(400, std::string("missing form field ") + name);
  return std::nullopt;
}

// The ProjectId, Signature and Platform every project request carries.
Checked CheckProject(const DataSet& data, const Form& form) {
  // The Find results are dereferenced untested, so AnswerForm must have run MissingField for these
  // three names first.
  int id = 0;
  if (!ParseDecimalInt32(*form.Find("ProjectId"), id))
    return Reply::Error(400, "the form field ProjectId is not a decimal integer");
  // The order decides which refusal is given: an unknown project comes before a wrong signature,
  // and the platform is looked up only once the signature matches.
  auto project = data.projects.find(id);
  if (project == data.projects.end()) return Reply::Refused(std::string(kInvalidProject));
  if (!SameText(project->second.signature, *form.Find("Signature")))
    return Reply::Refused(std::string(kInvalidSignature));
  auto record = project->second.platforms.find(*form.Find("Platform"));
  if (record == project->second.platforms.end()) return Reply::Refused(std::string(kInvalidPlatform));
  // Points into `data`, so it is valid only while the data set lives and keeps this record.
  return &record->second;
}

// dump() without an indent writes no line breaks, which lets callers join two of these with "\n".
// Empty rows give {"Data":[]}.
std::string DataLine(Json rows) {
  Json line = Json::object();
  line["Data"] = std::move(rows);
  return line.dump();
}

Reply FetchProject(const PlatformRecord& record) {
  return Reply::Success(record.switches.dump());
}

Reply FetchAdPlacements(const PlatformRecord& record) {
  return Reply::Success(DataLine(record.placements));
}

// Refused only when both lists are empty; if just one is, its line is still sent with an empty
// array, so banners stay on line one and ad ids on line two.
Reply FetchServerAdIds(const PlatformRecord& record) {
  if (record.banners.empty() && record.adIds.empty()) return Reply::Refused(std::string(kNoData));
  return Reply::Success(DataLine(record.banners) + "\n" + DataLine(record.adIds));
}

Reply FetchCrossPromoProject(const DataSet& data, const PlatformRecord& record) {
  Json ids = Json::array(), messages = Json::array();
  for (std::int32_t id : record.crossPromo) {
    ids.push_back(Json{{"Id", id}});
    // at() throws for an id without a promoted app, so every crossPromo id must have one. An app
    // with two messages yields one Id row and two message rows.
    for (const std::string& message : data.promotedApps.at(id).promoMessages)
      messages.push_back(Json{{"Project", id}, {"PromoMessage", message}});
  }
  // An empty catalogue is two empty lines, so the game hears that it promotes nothing.
  if (!ids.empty() && messages.empty()) return Reply::Refused(std::string(kNoPromoMessage));
  return Reply::Success(DataLine(std::move(ids)) + "\n" + DataLine(std::move(messages)));
}

Reply FetchCrossPromoAdUrl(const DataSet& data, const Form& form) {
  if (auto missing = MissingField(form, {"Signature", "Platform", "Count"})) return *missing;
  int count = 0;
  // A form holds at most kMaxFormFields fields, so a larger Count could never be satisfied; the
  // limit also bounds the loop below.
  if (!ParseDecimalInt32(*form.Find("Count"), count) || count < 0 || count > int(kMaxFormFields))
    return Reply::Error(
        400, "the form field Count is not a decimal integer from 0 to " + std::to_string(kMaxFormFields));
  std::vector<int> ids;
  // Fields are numbered from 1: Count 2 needs ProjectId1 and ProjectId2, and a ProjectId3 would be
  // ignored.
  for (int k = 1; k <= count; ++k) {
    const std::string name = "ProjectId" + std::to_string(k);
    const std::string* value = form.Find(name);
    if (!value)
      return Reply::Error(400, "missing form field " + name + " (Count is " + std::to_string(count) + ")");
    int id = 0;
    if (!ParseDecimalInt32(*value, id))
      return Reply::Error(400, "the form field " + name + " is not a decimal integer");
    ids.push_back(id);
  }
  // Comes after the ids are parsed, so an unreadable form gets its 400 before any refusal with
  // status 200.
  if (!data.IsKnownSignature(*form.Find("Signature"))) return Reply::Refused(std::string(kInvalidSignature));
  if (!IsPlatformName(*form.Find("Platform"))) return Reply::Refused(std::string(kInvalidPlatform));
  Json entries = Json::array();
  // An id sent twice has its creatives listed twice. If no id is promoted, the reply is still a
  // success with empty Data.
  for (int id : ids) {
    auto app = data.promotedApps.find(id);
    if (app == data.promotedApps.end()) continue;  // not promoted: nothing to show for it
    for (const Creative& c : app->second.creatives)
      entries.push_back(Json{{"Name", app->second.name},
                             {"Project", id},
                             {"AdType", c.adType},
                             {"FileLink", c.fileLink},
                             {"DownloadLink", app->second.downloadLink}});
  }
  return Reply::Success(DataLine(std::move(entries)));
}

}  // namespace

bool IsFormEndpoint(std::string_view path) {
  return path == kFetchProjectPath || path == kFetchAdPlacementsPath || path == kFetchServerAdIdsPath ||
         path == kFetchCrossPromoProjectPath || path == kFetchCrossPromoAdUrlPath;
}

Reply AnswerForm(const DataSet& data, std::string_view path, const Form& form) {
  if (path == kFetchCrossPromoAdUrlPath) return FetchCrossPromoAdUrl(data, form);

  std::optional<Reply> missing;
  // Version, Brand and Category must be present, but their values are not used for the reply.
  if (path == kFetchProjectPath)
    missing = MissingField(form, {"ProjectId", "Signature", "Version", "Platform"});
  else if (path == kFetchCrossPromoProjectPath)
    missing = MissingField(form, {"ProjectId", "Signature", "Platform", "Brand", "Category"});
  else if (IsFormEndpoint(path))
    missing = MissingField(form, {"ProjectId", "Signature", "Platform"});
  else
    return Reply::Error(404, "no endpoint " + std::string(path));
  if (missing) return *missing;

  Checked checked = CheckProject(data, form);
  if (auto* refused = std::get_if<Reply>(&checked)) return *refused;
  const PlatformRecord& record = *std::get<const PlatformRecord*>(checked);
  if (path == kFetchProjectPath) return FetchProject(record);
  if (path == kFetchAdPlacementsPath) return FetchAdPlacements(record);
  if (path == kFetchServerAdIdsPath) return FetchServerAdIds(record);
  // The 404 above leaves only the catalogue path here. A path added to IsFormEndpoint needs its
  // own branch before this line, or it would get the catalogue reply.
  return FetchCrossPromoProject(data, record);
}

// For true this gives {"is_request_in_eea_or_unknown":true}.
std::string ConsentLookupReply(bool inEea) {
  return Json{{"is_request_in_eea_or_unknown", inEea}}.dump();
}

}  // namespace backend
