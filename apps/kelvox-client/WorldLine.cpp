/*
 * Words a world event through a table that pairs event kinds with formatting functions. Describe
 * looks up the kind, calls the function it finds or falls back to Plain, and puts "World: " in
 * front. The formatters share one signature, so the table can hold them as plain function
 * pointers.
 */
#include "WorldLine.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace Kelvox::Client {

namespace {

using Network::WorldEvent;
using Network::WorldKind;

std::string Kind(const WorldEvent& e) { return std::string(Network::WorldKindName(e.Kind)); }

std::string Actor(const WorldEvent& e) {
  return fmt::format("{0} vid {1} type {2} race {3} at {4},{5}", Kind(e), e.Vid, e.Type, e.Race, e.X, e.Y);
}
std::string Named(const WorldEvent& e) { return fmt::format("{0} vid {1}: {2}", Kind(e), e.Vid, e.Text); }
std::string Chat(const WorldEvent& e) { return fmt::format("{0} type {1} from vid {2}: {3}", Kind(e), e.Type, e.Vid, e.Text); }
std::string Texted(const WorldEvent& e) { return fmt::format("{0}: {1}", Kind(e), e.Text); }
std::string Whisper(const WorldEvent& e) { return fmt::format("{0} from {1}: {2}", Kind(e), e.Sender, e.Text); }
// Valued and Amounted differ only in the field they read, so the table entry decides which number
// a kind prints.
std::string Valued(const WorldEvent& e) { return fmt::format("{0} {1}", Kind(e), e.Value); }
std::string Amounted(const WorldEvent& e) { return fmt::format("{0} {1}", Kind(e), e.Amount); }
// Prints how many stats came, not their values; a null list prints as "(0 points)".
std::string Stats(const WorldEvent& e) { return fmt::format("{0} ({1} points)", Kind(e), e.Stats ? e.Stats->size() : 0); }
// For a warp, Value carries the port and X,Y the destination.
std::string Warp(const WorldEvent& e) { return fmt::format("{0} to {1},{2} on port {3}", Kind(e), e.X, e.Y, e.Value); }
// Vid 0 means no actor here: the kind's name stands alone, while 7 adds " vid 7".
std::string Plain(const WorldEvent& e) { return e.Vid == 0 ? Kind(e) : fmt::format("{0} vid {1}", Kind(e), e.Vid); }

struct Form {
  WorldKind kind = WorldKind::Add;
  std::string (*describe)(const WorldEvent&) = nullptr;
};

// Kinds not listed print their name and actor.
constexpr auto Forms = std::to_array<Form>({
    {WorldKind::Add, Actor},
    {WorldKind::Name, Named},
    {WorldKind::GroundOwner, Named},
    {WorldKind::Chat, Chat},
    {WorldKind::Whisper, Whisper},
    {WorldKind::FriendRemoveSent, Texted},
    {WorldKind::Warp, Warp},
    {WorldKind::SkillGroup, Valued},
    {WorldKind::Level, Valued},
    {WorldKind::Health, Valued},
    {WorldKind::MaxHealth, Valued},
    {WorldKind::Mana, Valued},
    {WorldKind::MaxMana, Valued},
    {WorldKind::CastingSpeed, Valued},
    {WorldKind::SkillPoints, Valued},
    {WorldKind::Experience, Amounted},
    {WorldKind::NextExperience, Amounted},
    {WorldKind::Gold, Amounted},
    {WorldKind::CharacterStats, Stats},
});

}  // namespace

std::string WorldLine::Describe(const WorldEvent& event) {
  // A linear search comparing only the kind field; the first match wins, so a second entry for a
  // kind would have no effect.
  const auto form = std::ranges::find(Forms, event.Kind, &Form::kind);
  return "World: " + (form == Forms.end() ? Plain(event) : form->describe(event));
}

}  // namespace Kelvox::Client
