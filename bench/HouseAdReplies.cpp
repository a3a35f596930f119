/*
 * Builds both replies as JSON text in one pass over the projects, filling three arrays that are
 * each wrapped in an object under "Data".
 */
#include "bench/HouseAdReplies.h"

#include <nlohmann/json.hpp>

#include "game/core/Enums.h"

namespace bench {

HouseAdReplies MakeHouseAdReplies(int projects, int promoTexts) {
  nlohmann::json ids = nlohmann::json::array(), promo = nlohmann::json::array(), data = nlohmann::json::array();
  // Links start with the project number, so equal file names of different projects stay apart:
  // project 7's icon is 7/icon.png.
  auto entry = [&](int project, AdTypes type, const std::string& file) {
    data.push_back({{"Name", "App " + std::to_string(project)},
                    {"Project", project},
                    {"AdType", static_cast<int>(type)},
                    {"FileLink", std::to_string(project) + "/" + file},
                    {"DownloadLink", "https://store.example/app" + std::to_string(project)}});
  };
  for (int p = 1; p <= projects; ++p) {
    ids.push_back({{"Id", p}});
    promo.push_back({{"Project", p}, {"PromoMessage", "Play app " + std::to_string(p) + " now!"}});
    if (promoTexts > 1) promo.push_back({{"Project", p}, {"PromoMessage", "The best of " + std::to_string(p)}});
    entry(p, AdTypes::ICON, "icon.png");
    for (int i = 0; i < 4; ++i) entry(p, AdTypes::INTERSTITIAL, "image" + std::to_string(i) + ".png");
    for (int i = 0; i < 2; ++i) entry(p, AdTypes::VIDEO, "video" + std::to_string(i) + ".mp4");
    for (int i = 0; i < 3; ++i) entry(p, AdTypes::INTERSTITIALVIDEO, "iv" + std::to_string(i) + ".mp4");
  }
  // The catalogue is two JSON documents in one string. dump() without an indent writes no line
  // breaks, so the newline between them is the only one.
  return {nlohmann::json{{"Data", ids}}.dump() + "\n" + nlohmann::json{{"Data", promo}}.dump(),
          nlohmann::json{{"Data", data}}.dump()};
}

}  // namespace bench
