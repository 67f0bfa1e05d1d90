#pragma once
// The component types a template may carry, by the name the template gives them. A type registers a reader that
// turns the component's fields (read when the template loads, so references resolve in the template's own pack)
// into a recipe that adds the component, configured, to an object of a new instance. The engine's own types are
// listed once in ComponentRegistry.cpp; the game registers its types before it loads templates.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Kelvox::Platform {

class Component;
class JsonRecord;
class SceneObject;

class ComponentRegistry {
 public:
  using Recipe = std::function<void(SceneObject&)>;
  // Throws (Error(Json) and the like) for fields that do not fit; the template then loads as null.
  using Reader = std::function<Recipe(const JsonRecord& fields)>;

  // Registering a name again replaces its reader. Thread-safe.
  static void Register(std::string type, Reader reader);
  // T has `struct Fields`, `static Fields ReadFields(const JsonRecord&)` and a constructor from `const Fields&`;
  // or, without fields, a default constructor.
  template <class T>
  static void Register(std::string type) {
    Register(std::move(type), ReaderOf<T>());
  }
  template <class T>
  static Reader ReaderOf() {
    if constexpr (requires(const JsonRecord& r) { T::ReadFields(r); }) {
      return [](const JsonRecord& fields) -> Recipe {
        return [read = T::ReadFields(fields)](SceneObject& object) { Add<T>(object, read); };
      };
    } else {
      return [](const JsonRecord&) -> Recipe { return [](SceneObject& object) { Add<T>(object); }; };
    }
  }
  // The reader of `type`, or null.
  static Reader For(std::string_view type);

 private:
  // Defined where SceneObject is complete: the recipes run there.
  template <class T, class... A>
  static void Add(SceneObject& object, const A&... arguments);
};

}  // namespace Kelvox::Platform

#include "platform/scene/SceneObject.h"

template <class T, class... A>
void Kelvox::Platform::ComponentRegistry::Add(SceneObject& object, const A&... arguments) {
  object.AddComponent<T>(arguments...);
}
