#pragma once
// A prefab: an object tree with its components and their fields, instantiated into a scene as often as needed.
// Stored under the tag "template" as a node {"name", "position", "rotation" (Euler degrees), "scale", "layer",
// "active", "components": [{"type": registered name, "fields": {…}}], "children": [nodes]}. Fields are read when
// the template loads, so the assets they name come from the template's own pack. A component type this client
// does not know is left out with one warning; fields that do not fit their type make the template null.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"
#include "platform/scene/ComponentRegistry.h"

namespace Kelvox::Platform {

class JsonRecord;
class Scene;
class SceneObject;

class Template : public Asset {
 public:
  static constexpr std::string_view kTag = "template";
  static bool Accepts(std::string_view tag) { return tag == kTag; }
  static std::unique_ptr<Template> FromRecord(const JsonRecord& record);

  struct Component {
    std::string type;
    ComponentRegistry::Recipe recipe;
  };
  struct Node {
    std::string name;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale = Vec3::One();
    int layer = 0;
    bool active = true;
    std::vector<Component> components;
    std::vector<Node> children;
  };

  explicit Template(Node root) : root_(std::move(root)) {}
  const Node& Root() const { return root_; }

  // A new tree in `scene`, as a child of `parent` when given (which must belong to the scene), its root at the
  // world position and rotation given. Components wake once the whole tree exists.
  SceneObject& Instantiate(Scene& scene, SceneObject* parent, Vec3 position, Quat rotation) const;

 private:
  Node root_;
};

}  // namespace Kelvox::Platform
