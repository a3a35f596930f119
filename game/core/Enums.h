#pragma once
// The shared enumerations of the framework and their one value <-> name table each.
// Wherever a value becomes text (a scene name, a form field, a log line) or text
// becomes a value (a backend reply, a settings asset), it goes through EnumName /
// EnumFromName, so the tables below are the only place a name is spelled.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// [SECTION] Enumerations (32-bit signed, values as the build and the backend know them)

// The scenes of the build; the value is also the scene's build index.
enum class Scenes : std::int32_t { SplashScreen = 0, MainMenu = 1, LoadingScreen = 2, PlayerSelection = 3, GamePlay = 4 };

// What the sound controller plays.
enum class SoundType : std::int32_t {
  GameSplash = 0,
  MenusMusic = 1,
  GamePlayMusic = 2,
  LevelComplete = 3,
  LevelFailed = 4,
  ButtonPressed = 5,
  CountDown = 6,
  VirtualItemPurchased = 7,
};

// How a playable character is unlocked. The shipped data also holds the unnamed values
// 3 (always available, like None) and 4 (bought with coins, like VirtualItem).
enum class ItemPurchaseTypes : std::int32_t { None = 0, LevelBased = 1, VirtualItem = 2 };

enum class CurrencyTypes : std::int32_t { Coins = 0, Other = 1 };

// What multiplies a level reward.
enum class RewardMultipliers : std::int32_t { Level = 0, Score = 1 };

// Publishing brand; also the name of the brand's logo picture.
enum class Brands : std::int32_t { Duskmere = 0, Glintfield = 1, Ambergate = 2, Fernhollow = 3 };

// Store platform of the build. UDP is a further channel the shared values treat as Google.
enum class Platforms : std::int32_t { Google = 0, Apple = 1, Amazon = 2, UDP = 3 };

enum class ProjectCategory : std::int32_t {
  Action = 0,
  Adventure = 1,
  Arcade = 2,
  Board = 3,
  Card = 4,
  Casino = 5,
  Casual = 6,
  Education = 7,
  Music = 8,
  Puzzle = 9,
  Racing = 10,
  RolePlaying = 11,
  Simulation = 12,
  Sports = 13,
  Strategy = 14,
  Trivia = 15,
  Word = 16,
};

// Which ad source serves a placement.
enum class PlacementTypes : std::int32_t { Network = 0, CrossPromo = 1, Both = 2 };

// The moments at which the game may show an ad. LevelSelection is not raised by this game.
enum class PlacementNames : std::int32_t {
  MainMenu = 0,
  LevelSelection = 1,
  PlayerSelection = 2,
  LoadingScreen = 3,
  PauseScreen = 4,
  LevelComplete = 5,
  LevelFailed = 6,
};

// Ad formats; there is no value 0.
enum class AdTypes : std::int32_t {
  ICON = 1,
  INTERSTITIAL = 2,
  NATIVE = 3,
  VIDEO = 4,
  BANNER = 5,
  REWARDED = 6,
  INTERSTITIALVIDEO = 7,
  NATIVEVIDEO = 8,
};

enum class Orientation : std::int32_t { Landscape = 0, Portrait = 1 };

// Campaign assignment returned by the backend; stored, not otherwise consulted.
enum class CampaignType : std::int32_t {
  LocalCampaign = 0,
  BrandCampaign = 1,
  CategoryCampaign = 2,
  UniversalCampaign = 3,
};

// Release stage of the project.
enum class Stage : std::int32_t { TESTING = 0, PRODUCTION = 1 };

// [SECTION] Name tables

template <class E>
struct EnumTable;  // specialised below: `entries`, an array of (value, name) pairs

template <class E, std::size_t N>
using EnumEntries = std::array<std::pair<E, std::string_view>, N>;

#define LUMORA_ENUM_TABLE(E, N, ...)                                   \
  template <>                                                          \
  struct EnumTable<E> {                                                \
    static constexpr EnumEntries<E, N> entries{{__VA_ARGS__}};         \
  }

LUMORA_ENUM_TABLE(Scenes, 5, {Scenes::SplashScreen, "SplashScreen"}, {Scenes::MainMenu, "MainMenu"},
                  {Scenes::LoadingScreen, "LoadingScreen"}, {Scenes::PlayerSelection, "PlayerSelection"},
                  {Scenes::GamePlay, "GamePlay"});
LUMORA_ENUM_TABLE(SoundType, 8, {SoundType::GameSplash, "GameSplash"}, {SoundType::MenusMusic, "MenusMusic"},
                  {SoundType::GamePlayMusic, "GamePlayMusic"}, {SoundType::LevelComplete, "LevelComplete"},
                  {SoundType::LevelFailed, "LevelFailed"}, {SoundType::ButtonPressed, "ButtonPressed"},
                  {SoundType::CountDown, "CountDown"}, {SoundType::VirtualItemPurchased, "VirtualItemPurchased"});
LUMORA_ENUM_TABLE(ItemPurchaseTypes, 3, {ItemPurchaseTypes::None, "None"},
                  {ItemPurchaseTypes::LevelBased, "LevelBased"}, {ItemPurchaseTypes::VirtualItem, "VirtualItem"});
LUMORA_ENUM_TABLE(CurrencyTypes, 2, {CurrencyTypes::Coins, "Coins"}, {CurrencyTypes::Other, "Other"});
LUMORA_ENUM_TABLE(RewardMultipliers, 2, {RewardMultipliers::Level, "Level"}, {RewardMultipliers::Score, "Score"});
LUMORA_ENUM_TABLE(Brands, 4, {Brands::Duskmere, "Duskmere"}, {Brands::Glintfield, "Glintfield"},
                  {Brands::Ambergate, "Ambergate"}, {Brands::Fernhollow, "Fernhollow"});
LUMORA_ENUM_TABLE(Platforms, 4, {Platforms::Google, "Google"}, {Platforms::Apple, "Apple"},
                  {Platforms::Amazon, "Amazon"}, {Platforms::UDP, "UDP"});
LUMORA_ENUM_TABLE(ProjectCategory, 17, {ProjectCategory::Action, "Action"}, {ProjectCategory::Adventure, "Adventure"},
                  {ProjectCategory::Arcade, "Arcade"}, {ProjectCategory::Board, "Board"},
                  {ProjectCategory::Card, "Card"}, {ProjectCategory::Casino, "Casino"},
                  {ProjectCategory::Casual, "Casual"}, {ProjectCategory::Education, "Education"},
                  {ProjectCategory::Music, "Music"}, {ProjectCategory::Puzzle, "Puzzle"},
                  {ProjectCategory::Racing, "Racing"}, {ProjectCategory::RolePlaying, "RolePlaying"},
                  {ProjectCategory::Simulation, "Simulation"}, {ProjectCategory::Sports, "Sports"},
                  {ProjectCategory::Strategy, "Strategy"}, {ProjectCategory::Trivia, "Trivia"},
                  {ProjectCategory::Word, "Word"});
LUMORA_ENUM_TABLE(PlacementTypes, 3, {PlacementTypes::Network, "Network"}, {PlacementTypes::CrossPromo, "CrossPromo"},
                  {PlacementTypes::Both, "Both"});
LUMORA_ENUM_TABLE(PlacementNames, 7, {PlacementNames::MainMenu, "MainMenu"},
                  {PlacementNames::LevelSelection, "LevelSelection"},
                  {PlacementNames::PlayerSelection, "PlayerSelection"},
                  {PlacementNames::LoadingScreen, "LoadingScreen"}, {PlacementNames::PauseScreen, "PauseScreen"},
                  {PlacementNames::LevelComplete, "LevelComplete"}, {PlacementNames::LevelFailed, "LevelFailed"});
LUMORA_ENUM_TABLE(AdTypes, 8, {AdTypes::ICON, "ICON"}, {AdTypes::INTERSTITIAL, "INTERSTITIAL"},
                  {AdTypes::NATIVE, "NATIVE"}, {AdTypes::VIDEO, "VIDEO"}, {AdTypes::BANNER, "BANNER"},
                  {AdTypes::REWARDED, "REWARDED"}, {AdTypes::INTERSTITIALVIDEO, "INTERSTITIALVIDEO"},
                  {AdTypes::NATIVEVIDEO, "NATIVEVIDEO"});
LUMORA_ENUM_TABLE(Orientation, 2, {Orientation::Landscape, "Landscape"}, {Orientation::Portrait, "Portrait"});
LUMORA_ENUM_TABLE(CampaignType, 4, {CampaignType::LocalCampaign, "LocalCampaign"},
                  {CampaignType::BrandCampaign, "BrandCampaign"},
                  {CampaignType::CategoryCampaign, "CategoryCampaign"},
                  {CampaignType::UniversalCampaign, "UniversalCampaign"});
LUMORA_ENUM_TABLE(Stage, 2, {Stage::TESTING, "TESTING"}, {Stage::PRODUCTION, "PRODUCTION"});

#undef LUMORA_ENUM_TABLE

// [SECTION] Conversions

// The value's name; a value without a name (ItemPurchaseTypes 3, a Platforms 7 set in
// code) is written as its decimal number, so no value is ever lost in a log line.
template <class E>
std::string EnumName(E value) {
  for (const auto& [v, name] : EnumTable<E>::entries)
    if (v == value) return std::string(name);
  return std::to_string(static_cast<std::int32_t>(value));
}

// The value named exactly (case-sensitive) by `name`; nothing for any other text.
template <class E>
std::optional<E> EnumFromName(std::string_view name) {
  for (const auto& [v, n] : EnumTable<E>::entries)
    if (n == name) return v;
  return std::nullopt;
}
