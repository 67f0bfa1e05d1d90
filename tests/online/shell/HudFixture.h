#pragma once
// A UI document holding what the HUD binds to ("player-health" with a portrait, the health bar between two
// siblings and the numbers; the level badge; the restart dialog with its status and two buttons), on a runtime
// whose map audio knows the effects "LEVELUP" and "SKILLUP". Times step in binary fractions of a second, so
// elapsed times compare exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/FrameTime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "protocol/WorldEvent.h"
#include "world/MapAudioFixture.h"
#include "world/MobilePanelMotion.h"

namespace Kelvox::Network::Testing {

using Platform::Element;

class HudFixture : public World::Testing::MapAudioFixture {
 protected:
  static json HudAudio() {
    json audio = DefaultAudio();
    audio["effects"].push_back({{"key", "LEVELUP"}, {"events", {{{"time", 0}, {"sound", "sound/u2.wav"}}}}});
    audio["effects"].push_back({{"key", "SKILLUP"}, {"events", {{{"time", 0}, {"sound", "sound/d1.wav"}}}}});
    return audio;
  }

  // The document, touch or desktop; the audio and the player exist from the first frame.
  Element& Build(bool mobile) {
    StartAudio(HudAudio());
    document = &Scenes().CreateObject("HUD").AddComponent<Platform::UiDocument>();
    Element& root = document->Root();
    if (mobile) root.AddClass(World::MobilePanelMotion::MobileModeClass);
    Element& health = root.Add<Element>("player-health");
    health.InlineStyle().display = Platform::Display::None;
    health.Add<Element>("portrait").AddClass("touch-portrait");
    Element& bar = health.Add<Element>("player-hp-bar");
    bar.Add<Element>("hp-before");
    bar.Add<Element>("player-hp-fill");
    bar.Add<Element>("hp-after");
    health.Add<Platform::Label>().SetName("player-hp-number");
    if (mobile) root.Add<Platform::Label>().SetName("touch-player-level");
    Element& dialog = root.Add<Element>("restart-dialog");
    dialog.InlineStyle().display = Platform::Display::None;
    dialog.Add<Platform::Label>().SetName("restart-status");
    dialog.Add<Platform::Button>().SetName("restart-here");
    dialog.Add<Platform::Button>().SetName("restart-town");
    return root;
  }

  Element& Root() { return document->Root(); }
  template <class T = Element>
  T& Named(std::string_view name) {
    return Platform::UiDriver(Root()).Get<T>(name);
  }
  std::vector<std::string> ChildNames(std::string_view parent) {
    std::vector<std::string> names;
    for (const Element* child : Named(parent).Children()) names.push_back(child->Name());
    return names;
  }
  static float WidthPercent(const Element& element) {
    const auto width = element.InlineStyle().width;
    EXPECT_TRUE(width && width->unit == Platform::Length::Unit::Percent) << element.Name() << " has no percent width";
    return width ? width->value : -1;
  }
  double Now() { return Time().UnscaledTime(); }

  static WorldEvent Event(WorldKind kind, int32_t value = 0) {
    WorldEvent event;
    event.Kind = kind;
    event.Value = value;
    return event;
  }
  static WorldEvent Amount(WorldKind kind, int64_t amount, uint32_t vid = 0) {
    WorldEvent event;
    event.Kind = kind;
    event.Amount = amount;
    event.Vid = vid;
    return event;
  }

  Platform::UiDocument* document = nullptr;
};

}  // namespace Kelvox::Network::Testing
