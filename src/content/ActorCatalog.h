#pragma once
// The actor catalog: per race number the model, skin and animation clips of an actor, read from a JSON data
// asset whose references name assets of the content. The main catalog falls back to the premium mounts for
// their race numbers. Users load a catalog and keep it; main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/animation/AnimationClip.h"
#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Template.h"
#include "platform/assets/Texture.h"

namespace Kelvox::Network {

class ActorCatalog : public std::enable_shared_from_this<ActorCatalog> {
 public:
  static constexpr std::string_view ResourceName = "KelvoxActors";
  static constexpr std::string_view PremiumMounts = "KelvoxPremium/mounts";
  static constexpr int32_t FirstPremiumMount = 20114;
  static constexpr int32_t LastPremiumMount = 20118;

  // Users test a reference before use.
  using Model = Platform::Template;
  using Clip = Platform::AnimationClip;

  struct EmotionClip {
    std::string alias{};
    Platform::AssetRef<Clip> clip{};
  };
  // Any reference may be null; the users decide their fallbacks.
  struct Entry {
    int32_t race = 0;
    int32_t level = 0;
    std::string label{};
    Platform::AssetRef<Model> model{};
    Platform::AssetRef<Platform::Texture2D> skin{};
    Platform::AssetRef<Clip> idle{};
    Platform::AssetRef<Clip> move{};
    Platform::AssetRef<Clip> walk{};
    Platform::AssetRef<Clip> hit{};
    Platform::AssetRef<Clip> attack{};
    Platform::AssetRef<Clip> dead{};
    Platform::AssetRef<Clip> swordIdle{};
    Platform::AssetRef<Clip> swordMove{};
    Platform::AssetRef<Clip> swordAttack{};
    Platform::AssetRef<Clip> mountedIdle{};
    Platform::AssetRef<Clip> mountedMove{};
    Platform::AssetRef<Clip> mountedWalk{};
    Platform::AssetRef<Clip> mountedBowIdle{};
    Platform::AssetRef<Clip> mountedBowMove{};
    Platform::AssetRef<Clip> introIdle{};
    Platform::AssetRef<Clip> introSelected{};
    Platform::AssetRef<Clip> fishingIdle{};
    Platform::AssetRef<Clip> fishingMove{};
    Platform::AssetRef<Clip> fishingThrow{};
    Platform::AssetRef<Clip> fishingWait{};
    Platform::AssetRef<Clip> fishingStop{};
    Platform::AssetRef<Clip> fishingCatch{};
    Platform::AssetRef<Clip> fishingFail{};
    Platform::AssetRef<Clip> dig{};
    std::vector<EmotionClip> emotions{};
  };

  // The catalog under `name` as the content holds it now (kept while that text stays mounted), or null.
  static std::shared_ptr<const ActorCatalog> Load(std::string_view name = ResourceName);

  // This catalog's entry for the race, or null. The entry keeps its catalog alive.
  std::shared_ptr<const Entry> TryGetLocal(int32_t race) const;
  // TryGetLocal, then, for the premium mounts' races, the premium mounts catalog of the content now.
  std::shared_ptr<const Entry> TryGet(int32_t race) const;
  std::span<const Entry> Entries() const { return entries_; }

  // The catalog from its JSON: `entries`, each with the fields of Entry, references as asset names. An entry
  // with a field of the wrong kind is skipped; a race already present keeps its first entry; one warning each.
  static std::shared_ptr<const ActorCatalog> FromContentJson(const nlohmann::json& root, std::string_view name);

 private:
  std::vector<Entry> entries_{};
  std::unordered_map<int32_t, size_t> byRace_{};
};

}  // namespace Kelvox::Network
