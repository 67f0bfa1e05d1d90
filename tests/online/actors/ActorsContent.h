/*
 * Builds JSON descriptions of clips, meshes, templates and catalogs and hands them one by one to a
 * sink supplied by the caller. The three catalogs are ordinary members filled with defaults, so a
 * test can alter them before it calls Write. Catalogs refer to assets by name only, which means
 * that the names in the Default functions and those in Write have to be kept in step. AddElements
 * is separate from this and builds the interface elements the actors need.
 */
#pragma once
// The content the actor tests use, written through a sink so that it can go into a pack or into the built-in
// resources: three races ("wolf" 101, a monster with every clip; "ghost" 9001, without "walk" and "attack" and
// without renderers; "man" 2, a player in two renderers with a skin and an emotion), the fishing and mining
// effect catalogs and their effects.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "content/ActorCatalog.h"
#include "online/actors/FishingSurfaceEffects.h"
#include "online/actors/MiningMotion.h"
#include "online/actors/OnlineActors.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Network::Testing {

// Each instance has its own copies of the catalogs, so changes made in one test do not reach
// another.
struct ActorsContent {
  using json = nlohmann::json;
  using Vec3 = Platform::Vec3;
  // (name, tag, value): tag "text" is a JSON text asset, any other an asset of that type.
  using Sink = std::function<void(const std::string& name, const std::string& tag, const json& value)>;

  static constexpr int32_t Wolf = 101;
  static constexpr int32_t Ghost = 9001;
  static constexpr int32_t Man = 2;

  static json Clip(double length, bool loop) { return {{"length", length}, {"loop", loop}}; }
  // Two opposite corners are enough to fix the bounds; no triangles are given. The wolf's corners
  // make a box 1 wide, 1.2 high and 2 deep.
  static json Mesh(Vec3 lo, Vec3 hi) { return {{"vertices", {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}}}; }
  // Gives a template the mesh and the renderer it needs to be visible; the mesh is named by its
  // asset path.
  static json Drawn(const std::string& name, const std::string& mesh) {
    return {{"name", name},
            {"components",
             {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
              {{"type", "MeshRenderer"}, {"fields", {{"materials", {"Materials/fur"}}}}}}}};
  }
  static json Effect(const std::string& name) { return {{"name", name}}; }

  // Values are passed as references, some of them to temporaries, so a sink that keeps one beyond
  // the call has to copy it.
  void Write(const Sink& put) const {
    // Name, length and loop flag of each clip. DefaultActors refers to these as "Clips/" plus the
    // name, so a clip renamed here has to be renamed there.
    for (const auto& [name, length, loop] : std::vector<std::tuple<std::string, double, bool>>{
             {"idle", 2, true}, {"move", 1, true}, {"walk", 1.2, true}, {"hit", 0.4, false}, {"attack", 0.75, false},
             {"dead", 1.5, false}, {"throw", 0.625, false}, {"wait", 1, true}, {"stop", 0.5, false},
             {"catch", 0.875, false}, {"fail", 0.375, false}, {"dig", 1, true}, {"dance", 3, false}}) {
      put("Clips/" + name, "clip", Clip(length, loop));
    }
    put("Meshes/wolf", "mesh", Mesh({-0.5f, 0, -1}, {0.5f, 1.2f, 1}));
    put("Meshes/body", "mesh", Mesh({-0.4f, 0, -0.3f}, {0.4f, 1.5f, 0.3f}));
    // The hair starts where the body ends, at 1.5, and reaches 1.8. Only bounds that take in both
    // renderers give the man's full height.
    put("Meshes/hair", "mesh", Mesh({-0.2f, 1.5f, -0.2f}, {0.2f, 1.8f, 0.25f}));
    put("Materials/fur", "material", json::object());
    json wolf = Drawn("Wolf", "Meshes/wolf");
    // Of the three models only the wolf carries an Animator.
    wolf["components"].push_back({{"type", "Animator"}, {"fields", json::object()}});
    put("Models/wolf", "template", wolf);
    put("Models/ghost", "template", {{"name", "Ghost"}});
    // The man has no mesh of his own; his two renderers sit on child objects, so code that looks
    // only at the root finds none.
    put("Models/man", "template",
              {{"name", "Man"}, {"children", {Drawn("Body", "Meshes/body"), Drawn("Hair", "Meshes/hair")}}});
    put("Textures/man", "texture", {{"width", 8}, {"height", 8}});
    // Taken from the members and not from the defaults, so what a test has changed is what gets
    // written.
    put(std::string(ActorCatalog::ResourceName), "text", actors);
    put(std::string(FishingSurfaceEffects::CatalogName), "text", fishing);
    put(std::string(MiningMotion::CatalogName), "text", mining);
    // The effects DefaultFishing names, with one template for each. An effect added there needs
    // its name here as well, or the catalog points to an asset that does not exist.
    for (const char* effect : {"splash", "ripple", "bite", "catch", "fail", "stop"}) {
      put(std::string(FishingSurfaceEffects::EffectFolder) + effect, "template", Effect(effect));
    }
    put(std::string(MiningMotion::EffectFolder) + "spark", "template", Effect("spark"));
  }

  static json DefaultActors() {
    // Keys are the names the catalog uses and differ from the clip names for fishing:
    // "fishingThrow" stands for Clips/throw.
    const json allClips = {{"idle", "Clips/idle"},     {"move", "Clips/move"},   {"walk", "Clips/walk"},
                           {"hit", "Clips/hit"},       {"attack", "Clips/attack"}, {"dead", "Clips/dead"},
                           {"fishingThrow", "Clips/throw"}, {"fishingWait", "Clips/wait"},
                           {"fishingStop", "Clips/stop"},   {"fishingCatch", "Clips/catch"},
                           {"fishingFail", "Clips/fail"},   {"dig", "Clips/dig"}};
    // A copy of the shared clips, to which update adds the members that belong to this race.
    json wolf = allClips;
    wolf.update({{"race", Wolf}, {"level", 5}, {"model", "Models/wolf"}});
    // Built from scratch instead of from allClips, because this race must lack clips: it has only
    // idle, move and dead.
    json ghost = {{"race", Ghost}, {"level", 0}, {"model", "Models/ghost"}, {"idle", "Clips/idle"},
                  {"move", "Clips/move"}, {"dead", "Clips/dead"}};
    json man = allClips;
    man.update({{"race", Man},
                {"level", 0},
                {"model", "Models/man"},
                {"skin", "Textures/man"},
                {"emotions", {{{"alias", "dance"}, {"clip", "Clips/dance"}}}}});
    return {{"entries", {wolf, ghost, man}}};
  }
  // Timings differ between phases so that mixed-up events show. They include a start at 0 and, for
  // Stop and Catch, a duration of 0.
  static json DefaultFishing() {
    return {{"events",
             {{{"phase", "Throw"}, {"effect", "splash"}, {"time", 0.5}, {"duration", 2}},
              {{"phase", "Wait"}, {"effect", "ripple"}, {"time", 0.25}, {"duration", 1.5}},
              {{"phase", "React"}, {"effect", "bite"}, {"time", 0}, {"duration", 1}},
              {{"phase", "Stop"}, {"effect", "stop"}, {"time", 0}, {"duration", 0}},
              {{"phase", "Catch"}, {"effect", "catch"}, {"time", 0.125}, {"duration", 0}}}}};
  }
  // A single effect instead of a list of events, with its position as three numbers in x, y, z
  // order.
  static json DefaultMining() {
    return {{"effect", "spark"}, {"time", 0.25}, {"duration", 0.5}, {"position", {0, 1, 0.5}}};
  }

  // The elements the registry binds, with the target board hidden as the documents have it.
  static void AddElements(Platform::Element& root) {
    root.Add<Platform::Element>(std::string(OnlineActors::LabelsName));
    Platform::Element& board = root.Add<Platform::Element>(std::string(OnlineActors::BoardName));
    // Starts hidden, so a test can tell whether the board was shown by the code under test.
    board.InlineStyle().display = Platform::Display::None;
    board.Add<Platform::Label>().SetName(std::string(OnlineActors::TitleName));
    board.Add<Platform::Element>(std::string(OnlineActors::HealthName));
    board.Add<Platform::Button>().SetName(std::string(OnlineActors::CloseTargetName));
    Platform::Element& dialog = root.Add<Platform::Element>(std::string(OnlineActors::DialogName));
    dialog.Add<Platform::Element>(std::string(OnlineActors::ChoicesName));
    dialog.Add<Platform::Label>().SetName(std::string(OnlineActors::TextName));
    dialog.Add<Platform::Button>().SetName(std::string(OnlineActors::CloseQuestName));
  }

  // A test that needs other content edits these before Write; later edits do not reach a sink that
  // has already been served.
  json actors = DefaultActors();
  json fishing = DefaultFishing();
  json mining = DefaultMining();
};

}  // namespace Kelvox::Network::Testing
