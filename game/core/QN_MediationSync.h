#pragma once
// The ad-ID sync of the mediation wrapper: the routine that fetches the project's ad ids,
// keys and banner rows from the backend ("/qn/fetchServerAdIds.php") into QNSettings, and
// the choice of the wrapper's application key. The wrapper (`Quillon`, game/mediation)
// runs the routine from its start sequence; it lives here, beside the settings it fills,
// so that it can be driven without a wrapper.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "game/core/QNSettings.h"

struct QN_MediationSync {
  // Both rows lists of a usable ad-ID reply: a "Data" list of banner rows on the first
  // line, one of id rows on the second.
  struct Reply {
    std::vector<BannerData> banners;
    std::vector<AdIdData> ids;
  };
  // The reply's rows, or nothing with the reason in `why`. Refusal texts are checked
  // before, by the routine.
  static std::optional<Reply> ParseReply(std::string_view text, std::string& why);

  // Posts "Signature", "ProjectId" and "Platform" (in this order) and imports a usable
  // reply. A transport error, a refusal ("Failed", "Invalid"), "No Data", fewer than two
  // lines or a line that is not a "Data" list of rows is logged and changes nothing.
  // The request is released, then `then(fetched)` runs on every path: fetched is true
  // once the reply was imported (the wrapper then takes the pacing interval and goes on
  // to the network's start either way).
  static engine::Routine FetchMediationData(std::function<void(bool fetched)> then);

  // The wrapper's MED_KEY: Apple builds use MEDKEY_Apple, Google, Amazon and UDP builds
  // MEDKEY_Google (MEDKEY_Amazon is never the key). The key is trimmed; one with blanks
  // or control characters inside is refused (empty, with an error line), so it never
  // reaches the network as it is.
  static void SetMediationKey(std::string& MED_KEY);
};
