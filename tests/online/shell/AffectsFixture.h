#pragma once
// A HUD document (touch layout with a "touch-safe" element, or desktop without one), a core pack with a small
// affect catalog, the icon textures (all but "lost") and optionally an item catalog, and helpers that feed the
// bar affect events and read its icons.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/OriginalItemInfo.h"
#include "online/shell/HudFixture.h"
#include "online/shell/OnlineAffects.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Network::Testing {

class AffectsFixture : public HudFixture {
 protected:
  static constexpr uint32_t OwnVid = 9;

  static json Affect(int32_t type, int32_t point, const std::string& name, const std::string& icon,
                     bool debuff = false) {
    return {{"type", type}, {"point", point}, {"name", name}, {"icon", icon}, {"debuff", debuff}};
  }
  // Type 7 (a skill, named from the skill texts), the two catalogued points of type 510, a debuff, the two
  // always-running types, a type named from its own text and one whose icon the content lacks.
  static json DefaultCatalog() {
    return {{"affects",
             {Affect(7, 0, "Viteză de atac", "attack"), Affect(510, 20, "Bonus de apărare", "defence"),
              Affect(510, 21, "Bonus de atac", "strength"), Affect(300, 0, "Otravă", "poison", true),
              Affect(541, 0, "Vânătoare automată", "auto"), Affect(542, 0, "Culegere automată", "auto"),
              Affect(150, 0, "Lovitură", "strike"), Affect(220, 0, "Pierdut", "lost")}}};
  }

  // The document, then the bar; the catalog text (none: no catalog) and the item catalog (null: none) go into
  // the core pack.
  OnlineAffects& MakeFromText(std::optional<std::string> catalog, bool touch = true) {
    extraContent = [catalog, this](Platform::PackWriter& w) {
      if (catalog) w.AddText(std::string(AffectCatalog::Resource), *catalog);
      if (!items.is_null()) w.AddText(std::string(OriginalItemInfo::CatalogName), items.dump());
      for (const char* icon : {"attack", "defence", "strength", "poison", "auto", "strike"}) {
        w.AddJson(std::string(OnlineAffects::TextureFolder) + icon, "texture", {{"width", 32}, {"height", 32}});
      }
    };
    Element& root = Build(touch);
    if (touch) root.Add<Element>(std::string(OnlineAffects::SafeAreaName)).Add<Element>("touch-joystick");
    affects = std::make_unique<OnlineAffects>(Root());
    return *affects;
  }
  OnlineAffects& Make(const json& catalog = DefaultCatalog(), bool touch = true) {
    return MakeFromText(catalog.dump(), touch);
  }

  void Add(int32_t type, int32_t point, int32_t value, int32_t duration, uint32_t vid = 0) {
    WorldEvent event;
    event.Kind = WorldKind::AffectAdd;
    event.Vid = vid;
    event.Type = type;
    event.X = point;
    event.Value = value;
    event.Duration = duration;
    affects->Receive(event, OwnVid);
  }
  void Remove(int32_t type, int32_t point, uint32_t vid = 0) {
    WorldEvent event;
    event.Kind = WorldKind::AffectRemove;
    event.Vid = vid;
    event.Type = type;
    event.X = point;
    affects->Receive(event, OwnVid);
  }
  // One frame of `seconds`, the bar ticked after it.
  void Wait(double seconds) {
    Frames(1, seconds);
    affects->Tick();
  }

  Element* Bar() { return Root().Find(OnlineAffects::BarName); }
  // The names of the bar's children but the details label, in order.
  std::vector<std::string> Icons() {
    std::vector<std::string> names;
    if (Element* bar = Bar()) {
      for (const Element* child : bar->Children()) {
        if (child->Name() != OnlineAffects::DetailsName) names.push_back(child->Name());
      }
    }
    return names;
  }
  Element& Icon(std::string_view name) { return Named(name); }
  Platform::Label& Clock(std::string_view icon) {
    const auto labels = Icon(icon).Query<Platform::Label>();
    for (Platform::Label* label : labels) {
      if (label->HasClass(OnlineAffects::ClockClass)) return *label;
    }
    ADD_FAILURE() << icon << " has no clock";
    return *labels.front();
  }
  // Warnings that name the text.
  size_t WarningsAbout(std::string_view text) const {
    const auto lines = log_.Lines();
    return static_cast<size_t>(std::ranges::count_if(lines, [&](const Platform::LogLine& line) {
      return line.level == Platform::LogLevel::Warning && line.text.find(text) != std::string::npos;
    }));
  }
  Platform::Label& Details() { return Named<Platform::Label>(OnlineAffects::DetailsName); }
  void Click(std::string_view icon) { Platform::UiDriver(Root()).Click(icon); }

  // The item catalog to write, as {"items": [], "applies": [...]}; null: none, and bonus lines take the plain form.
  json items{};
  std::unique_ptr<OnlineAffects> affects;
};

}  // namespace Kelvox::Network::Testing
