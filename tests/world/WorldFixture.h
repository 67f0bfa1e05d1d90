#pragma once
// The catalog fixture with the world's data types: content written into a core pack and read through the real
// content loader, a headless scene with a player anchor and a main camera, and the audio journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/CatalogFixture.h"
#include "platform/audio/AudioEvent.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "world/CharacterEmotions.h"
#include "world/PlayerAnchor.h"

namespace Kelvox::World::Testing {

// What the input router will be: the object the audio follows.
class TestAnchor : public Platform::Component, public PlayerAnchor {
 public:
  Platform::SceneObject& AnchorObject() override { return Object(); }
};

class WorldFixture : public Network::Testing::CatalogFixture {
 protected:
  using json = nlohmann::json;

  WorldFixture() { CharacterEmotions::ResetForTests(); }
  ~WorldFixture() override { CharacterEmotions::ResetForTests(); }

  static void AddClip(Platform::PackWriter& w, const std::string& name, double length = 1) {
    w.AddJson(name, "audio", {{"length", length}});
  }
  static void AddData(Platform::PackWriter& w, const std::string& name, std::string_view type, const json& record) {
    w.AddJson(name, "data:" + std::string(type), record);
  }

  Platform::SceneManager& Scenes() { return Get<Platform::SceneManager>(); }
  Platform::AudioSystem& Audio() { return Get<Platform::AudioSystem>(); }

  // A player with the anchor, and a main camera looking along a known rotation.
  Platform::SceneObject& AddPlayer(Platform::Vec3 position = {}) {
    Platform::SceneObject& player = Scenes().CreateObject("Player");
    player.SetPosition(position);
    player.AddComponent<TestAnchor>();
    return player;
  }
  Platform::Camera& AddCamera() {
    Platform::SceneObject& object = Scenes().CreateObject("Main Camera");
    object.SetRotation(Platform::Quat::Euler(20, 90, 0));
    auto& camera = object.AddComponent<Platform::Camera>();
    camera.SetMain(true);
    return camera;
  }

  // Plays of a clip in the journal.
  size_t Plays(std::string_view clip) const {
    const auto journal = runtime_->Get<Platform::AudioSystem>().Journal();
    return static_cast<size_t>(std::ranges::count_if(journal, [&](const Platform::AudioEvent& event) {
      return event.kind == Platform::AudioEvent::Kind::Play && event.clip == clip;
    }));
  }
};

}  // namespace Kelvox::World::Testing
