#pragma once
// The house-ad backend's two start-up replies as the benchmarks' loopback backends send
// them: the catalogue (the project ids, then their promo messages) and the creative list.
#include <string>

namespace bench {

struct HouseAdReplies {
  std::string catalogue;
  std::string creatives;
};

// Projects 1 to `projects`, each with `promoTexts` promo messages (1 or 2) and ten
// creatives: an icon ("<project>/icon.png"), four images ("image0.png" to "image3.png"),
// two videos ("video0.mp4", "video1.mp4") and three interstitial videos ("iv0.mp4" to
// "iv2.mp4"), each linking to the project's store page.
HouseAdReplies MakeHouseAdReplies(int projects, int promoTexts);

}  // namespace bench
