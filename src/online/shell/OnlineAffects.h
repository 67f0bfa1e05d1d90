#pragma once
// The buff bar: one icon per active affect of the own player, in order of first arrival, with its clock, a
// tooltip of its applications and a details line for the selected icon. It knows affects only from the catalog
// and the server's add and remove events, and never ends one by itself. Fed every world event and ticked once a
// frame by the online panel; main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "online/shell/AffectCatalog.h"
#include "platform/core/Subscription.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Network {

class OriginalItemInfo;

class OnlineAffects {
 public:
  static constexpr std::string_view SafeAreaName = "touch-safe";
  static constexpr std::string_view BarName = "buff-bar";
  static constexpr std::string_view DetailsName = "buff-details";
  static constexpr std::string_view IconPrefix = "buff-";
  static constexpr std::string_view IconClass = "buff-icon";
  static constexpr std::string_view DebuffClass = "buff-debuff";
  static constexpr std::string_view ArtClass = "buff-art";
  static constexpr std::string_view ClockClass = "buff-clock";
  static constexpr std::string_view TextureFolder = "KelvoxAffects/";
  // The affect type whose entries differ by the point they change, each with an icon of its own.
  static constexpr int32_t PointAffectType = 510;
  static constexpr double RefreshSeconds = 0.25;
  // Durations from 1 up to this many seconds count down; any other is permanent.
  static constexpr int32_t LongestTimed = 536870910;

  // Loads the catalog and builds the bar into the document's "touch-safe" element, else into the document
  // itself. Needs a running runtime.
  explicit OnlineAffects(Platform::Element& document);
  // Disposes.
  ~OnlineAffects();
  OnlineAffects(const OnlineAffects&) = delete;
  OnlineAffects& operator=(const OnlineAffects&) = delete;

  // Only affect events of actor id 0 or `ownVid` count. The shell hands over every world event, so the test of
  // the kind stays inline.
  void Receive(const WorldEvent& event, uint32_t ownVid) {
    if (event.Kind == WorldKind::AffectAdd || event.Kind == WorldKind::AffectRemove) ReceiveAffect(event, ownVid);
  }
  // Rewrites clocks, tooltips and the details at most every RefreshSeconds of unscaled time; the frames between
  // cost one comparison.
  void Tick() {
    if (time_->UnscaledTime() >= nextRefresh_) TickDue();
  }
  // True when `element` is the bar or inside it, so a press there is not a world press.
  bool Blocks(const Platform::Element& element) const;
  // Removes the bar; safe to call twice.
  void Dispose();

  // The item bonus type a point number is worded as, or 0 when it has none.
  static int32_t BonusTypeOf(int32_t point);

 private:
  struct Application {
    int32_t Point = 0;
    int32_t Value = 0;
    // Unscaled seconds; kept double, as a float steps by a minute near the longest durations.
    double Expires = 0;
    bool Timed = false;
    // The tooltip line, worded once; empty for a value of 0.
    std::string Line{};
  };
  struct Entry {
    const AffectCatalog::Definition* Definition = nullptr;
    // The tooltip's first line, worded once.
    std::string Name{};
    // In order of first arrival; a replaced application keeps its place.
    std::vector<Application> Applications{};
    Platform::Ref<Platform::Button> Button{};
    Platform::Ref<Platform::Label> Clock{};
    Platform::Subscription Click{};
  };

  void ReceiveAffect(const WorldEvent& event, uint32_t ownVid);
  void TickDue();
  void Add(const WorldEvent& event, int32_t point);
  void Remove(const WorldEvent& event, int32_t point);
  Entry* Find(const AffectCatalog::Definition& definition);
  Entry& Create(const AffectCatalog::Definition& definition);
  void Select(Entry& entry);
  void Refresh();
  // The names and lines in the current language from the current content; the clocks alone change with time, so
  // a refresh words nothing again unless one of the two has changed since.
  static void Word(Entry& entry, const OriginalItemInfo* items);
  void WordAllIfStale();
  void Render(Entry& entry);
  void RefreshDetails();
  std::string Remaining(const Entry& entry) const;
  std::string Describe(const Entry& entry) const;
  static std::string NameOf(const AffectCatalog::Definition& definition);
  static std::string BonusLine(int32_t point, int32_t value, const OriginalItemInfo* items);
  // The item catalog's wording, or null while the content holds no readable item catalog.
  static const OriginalItemInfo* ItemsOrNull();

  const Platform::FrameTime* time_ = nullptr;
  std::shared_ptr<const AffectCatalog> catalog_{};
  Platform::Ref<Platform::Element> bar_{};
  Platform::Ref<Platform::Label> details_{};
  bool inSafeArea_ = false;
  std::vector<std::unique_ptr<Entry>> active_{};
  Entry* selected_ = nullptr;
  double nextRefresh_ = 0;
  std::string wordedIn_{};
  bool contentChanged_ = false;
  Platform::Subscription contentSubscription_{};
  // Icon names already reported missing, so an affect that comes and goes warns once.
  std::vector<std::string> missingIcons_{};
};

}  // namespace Kelvox::Network
