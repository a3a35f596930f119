/*
 * Asks the backend for the project's ad ids and brings the answer into QNSettings. The routine
 * posts the signature, project and platform, waits, sorts out transport errors and refusals, and
 * parses the two-line reply before it touches any setting, so a failure leaves the settings as
 * they were. Each outcome ends in the callback, which learns whether data was imported.
 * SetMediationKey is the reading side: it takes the key that the settings hold at that moment.
 */
#include "game/core/QN_MediationSync.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "game/core/BackendService.h"
#include "game/core/JsonHelper.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"

using engine::WebRequest;

namespace {

// The reply's lines, split at "\n" (a "\r" before it goes with the line break).
std::vector<std::string_view> Lines(std::string_view text) {
  // The result has at least one line, even for an empty text, and a final "\n" adds an empty last
  // one: "a\nb\n" gives "a", "b" and "". The views point into the caller's text, which must
  // outlive them.
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<QN_MediationSync::Reply> QN_MediationSync::ParseReply(std::string_view text, std::string& why) {
  std::vector<std::string_view> lines = Lines(text);
  // Each row list has to stand on a line of its own, banners first; lines after the second are not
  // read.
  if (lines.size() < 2) {
    why = "it holds one line where the banner rows and the id rows are two";
    return std::nullopt;
  }
  std::optional<std::vector<BannerData>> banners = JsonHelper::FromJson<BannerData>(lines[0], &why);
  if (!banners) {
    why = "the banner rows: " + why;
    return std::nullopt;
  }
  std::optional<std::vector<AdIdData>> ids = JsonHelper::FromJson<AdIdData>(lines[1], &why);
  if (!ids) {
    why = "the id rows: " + why;
    return std::nullopt;
  }
  // Built only when both lists were read, so good banner rows are never imported beside unreadable
  // id rows.
  return Reply{std::move(*banners), std::move(*ids)};
}

// The callback is taken by value because the routine suspends: its frame then owns the function,
// whereas a reference could outlive the caller's object.
engine::Routine QN_MediationSync::FetchMediationData(std::function<void(bool fetched)> then) {
  SharedUtils::ShowMessage_QN("Fetching mediation data from server !");
  // This pointer keeps the request alive across the wait, and with it the text that is referred to
  // below.
  std::shared_ptr<WebRequest> request =
      BackendService::Post(BackendService::FetchServerAdIdsPath, {
                                                                     {"Signature", QNSettings::GetSignature()},
                                                                     {"ProjectId", std::to_string(SharedUtils::ProjectID)},
                                                                     {"Platform", EnumName(QNSettings::GetPlatform())},
                                                                 });
  co_await *request;
  bool fetched = false;
  if (request->result() != WebRequest::Result::Success) {
    SharedUtils::ShowError_QN(request->error());
  } else {
    const std::string& text = request->text();
    // Refusals are matched as written: a reply that merely mentions "failed" in lower
    // case is data.
    if (text.find("Failed") != std::string::npos || text.find("Invalid") != std::string::npos) {
      SharedUtils::ShowError_QN(text);
    } else if (text.find("No Data") != std::string::npos) {
      SharedUtils::ShowError_QN("Mediation data is not available on the server for this project!");
    } else {
      std::string why;
      std::optional<Reply> reply = ParseReply(text, why);
      if (!reply) {
        // Straight to the engine's error log, whatever the logging switch, as every
        // failure to read backend data is.
        engine::Log::Error("Orvanta: the mediation data from the server could not be read (" + why +
                           "); the settings stay as they were");
      } else {
        // The only path that sets `fetched`. Keys, partner SDKs and banner values are already
        // updated when the callback runs.
        QNSettings::SetMediationDataFromServer(reply->banners, reply->ids);
        fetched = true;
        SharedUtils::ShowMessage_QN("Mediation data fetched from server !");
      }
    }
  }
  // Let go of the request before the callback, which may run for long. Nothing refers to its text
  // by now.
  request.reset();
  if (then) then(fetched);
}

void QN_MediationSync::SetMediationKey(std::string& MED_KEY) {
  // Platforms other than Apple use Google's key.
  std::string key = QNSettings::GetPlatform() == Platforms::Apple ? QNSettings::GetMediationKey_Apple()
                                                                   : QNSettings::GetMediationKey_Google();
  key = QNSettings::Trimmed(key);
  // Blanks left after trimming stand inside the key, so it cannot be repaired: " abc\n" is used as
  // "abc", but "ab c" is refused.
  for (char c : key) {
    if (QNSettings::IsBlankChar(c)) {
      SharedUtils::ShowError_QN("The mediation key holds blanks or control characters; it is not used !");
      key.clear();
      break;
    }
  }
  // Assigned in every case, so after a refusal the caller holds an empty key and not its former
  // one.
  MED_KEY = std::move(key);
}
