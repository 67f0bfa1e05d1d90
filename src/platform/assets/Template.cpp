/*
 * Reads a prefab tree from a record once and builds scene objects from it as often as asked.
 * ReadNode turns each node into plain data and each known component into a recipe bound to its
 * fields; Build later runs those recipes on new objects. Instantiate holds the root inactive
 * during Build and sets its final state last. The stored tree is only read, so all instances can
 * share it.
 */
#include "platform/assets/Template.h"

#include <fmt/format.h>

#include "platform/assets/JsonRecord.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

// Deeper trees are not prefabs any content would hold; the limit keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

Template::Node ReadNode(const JsonRecord& record, int depth) {
  // The root has depth 0, so a node at depth 64 is still read and one at 65 throws.
  if (depth > kMaxDepth) throw Error(ErrorKind::Json, fmt::format("a template is nested deeper than {}", kMaxDepth));
  Template::Node node;
  node.name = record.Text("name");
  node.position = record.Vector("position");
  node.rotation = record.Rotation("rotation");
  node.scale = record.Vector("scale", Vec3::One());
  node.layer = record.Int("layer");
  node.active = record.Bool("active", true);
  // Components are pushed from inside the callback so that an unknown type can be skipped; the
  // returned 0 is a filler that nobody uses.
  record.List("components", [&](const JsonRecord& component) {
    std::string type = component.Text("type");
    const ComponentRegistry::Reader reader = ComponentRegistry::For(type);
    if (!reader) {
      Log::Warning(fmt::format("Template {} leaves out component type '{}', which this client does not know.",
                               record.AssetName(), type));
      return 0;
    }
    static const nlohmann::json kNoFields = nlohmann::json::object();
    const nlohmann::json& raw = component.Raw();
    const auto fields = raw.find("fields");
    // A missing "fields" and an explicit null are treated alike: the reader gets an empty object.
    const bool hasFields = fields != raw.end() && !fields->is_null();
    node.components.push_back(Template::Component{
        std::move(type),
        reader(JsonRecord(hasFields ? *fields : kNoFields, record.Source(), record.AssetName()))});
    return 0;
  });
  node.children = record.List("children", [depth](const JsonRecord& child) { return ReadNode(child, depth + 1); });
  return node;
}

// Name, position, rotation and active state are left to the caller, because the root gets them
// from Instantiate and children from the loop below.
void Build(const Template::Node& node, SceneObject& object) {
  object.SetLayer(node.layer);
  object.SetLocalScale(node.scale);
  for (const Template::Component& component : node.components) component.recipe(object);
  for (const Template::Node& child : node.children) {
    SceneObject& made = object.OwnerScene().CreateObject(child.name, &object);
    made.SetLocalPosition(child.position);
    made.SetLocalRotation(child.rotation);
    // A child can be set active before it is built, since the root above it is still inactive.
    made.SetActive(child.active);
    Build(child, made);
  }
}

}  // namespace

std::unique_ptr<Template> Template::FromRecord(const JsonRecord& record) {
  return std::make_unique<Template>(ReadNode(record, 0));
}

SceneObject& Template::Instantiate(Scene& scene, SceneObject* parent, Vec3 position, Quat rotation) const {
  SceneObject& root = scene.CreateObject(root_.name, parent);
  // Built inactive, so that no component wakes before its siblings and children exist.
  root.SetActive(false);
  // The arguments take the place of the position and rotation stored in the root node.
  root.SetPosition(position);
  root.SetRotation(rotation);
  Build(root_, root);
  root.SetActive(root_.active);
  return root;
}

}  // namespace Kelvox::Platform
