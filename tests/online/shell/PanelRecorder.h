#pragma once
// What every recording panel shares: its name, the one journal all panels write to, and the answers a test
// sets. A journal line reads "Panel.Call(argument, argument)", or "Panel.Call" without arguments. Arguments show
// as: numbers and texts as they are, bools as true/false, an absent value as "none", an event as its kind and
// vid ("Sync 77"), a point as "(x, y)", an element or scene object by its name, another panel by its table name
// (a null object as "Null"), and collaborators the shell hands on by their role ("map", "walker", "session",
// "player", "fn").
//
// A bool answer is yes exactly when the test put "Panel.Call" into the answers (RecordingPanels::Say).

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Element.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::World {
class WarriorPlayer;
class WarriorSkillData;
class WorldMap;
class WorldWalker;
}  // namespace Kelvox::World

namespace Kelvox::Network {
class OnlineSession;
struct QuestInstruction;
}  // namespace Kelvox::Network

namespace Kelvox::Network::Testing {

// The journal and the yes answers, shared by every recording panel of one table.
struct PanelJournal {
  std::vector<std::string> journal;
  std::set<std::string, std::less<>> yes;
};

class PanelRecorder {
 public:
  PanelRecorder(PanelJournal& log, std::string panel) : log_(&log), panel_(std::move(panel)) {}
  virtual ~PanelRecorder() = default;
  PanelRecorder(const PanelRecorder&) = delete;
  PanelRecorder& operator=(const PanelRecorder&) = delete;

  const std::string& Panel() const { return panel_; }

 protected:
  template <class... Arguments>
  void Note(std::string_view call, const Arguments&... arguments) const {
    std::string line = fmt::format("{}.{}", panel_, call);
    if constexpr (sizeof...(arguments) > 0) {
      std::string shown;
      ((shown += (shown.empty() ? "" : ", ") + Text(arguments)), ...);
      line += "(" + shown + ")";
    }
    log_->journal.push_back(std::move(line));
  }
  // Writes the call, then answers what the test said of it.
  template <class... Arguments>
  bool Answer(std::string_view call, const Arguments&... arguments) const {
    Note(call, arguments...);
    return Says(call);
  }
  // A property: answered, not written.
  bool Says(std::string_view call) const { return log_->yes.contains(fmt::format("{}.{}", panel_, call)); }

 private:
  static std::string Text(bool value) { return value ? "true" : "false"; }
  template <class T>
    requires std::is_arithmetic_v<T>
  static std::string Text(T value) {
    return fmt::format("{}", value);
  }
  template <class T>
    requires std::is_enum_v<T>
  static std::string Text(T value) {
    return fmt::format("{}", static_cast<std::underlying_type_t<T>>(value));
  }
  static std::string Text(std::string_view value) { return std::string(value); }
  static std::string Text(const std::string& value) { return value; }
  static std::string Text(const char* value) { return value; }
  template <class T>
  static std::string Text(const std::optional<T>& value) {
    return value ? Text(*value) : "none";
  }
  static std::string Text(const WorldEvent& event) { return fmt::format("{} {}", WorldKindName(event.Kind), event.Vid); }
  static std::string Text(Platform::Vec2 point) { return fmt::format("({}, {})", point.x, point.y); }
  static std::string Text(Platform::Vec3 point) { return fmt::format("({}, {}, {})", point.x, point.y, point.z); }
  static std::string Text(const Platform::Element& element) { return element.Name(); }
  static std::string Text(const Platform::Element* element) { return element != nullptr ? element->Name() : "none"; }
  static std::string Text(const Platform::SceneObject& object) { return object.Name(); }
  static std::string Text(const World::WorldMap&) { return "map"; }
  static std::string Text(const World::WorldWalker&) { return "walker"; }
  static std::string Text(const World::WarriorPlayer&) { return "player"; }
  static std::string Text(const OnlineSession&) { return "session"; }
  static std::string Text(const QuestInstruction& instruction);
  static std::string Text(const Platform::AssetRef<World::WarriorSkillData>& skills) {
    return skills.Get() != nullptr ? "skills" : "none";
  }
  static std::string Text(const std::map<uint32_t, std::string>& names) { return fmt::format("names({})", names.size()); }
  template <class Signature>
  static std::string Text(const std::function<Signature>& function) {
    return function ? "fn" : "none";
  }
  // Another panel, by reference or pointer: its table name when it records, else the null object.
  template <class Port>
    requires requires { typename Port::Null; }
  static std::string Text(const Port& port) {
    const auto* recorder = dynamic_cast<const PanelRecorder*>(&port);
    return recorder != nullptr ? recorder->Panel() : "Null";
  }
  template <class Port>
    requires requires { typename Port::Null; }
  static std::string Text(const Port* port) {
    return port != nullptr ? Text(*port) : "none";
  }

  PanelJournal* log_;
  std::string panel_;
};

}  // namespace Kelvox::Network::Testing
