// The buff bar's texts: the clock of an entry and its tooltip lines.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "content/GameText.h"
#include "content/OriginalItemInfo.h"
#include "online/shell/OnlineAffects.h"

namespace Kelvox::Network {

namespace {

constexpr std::string_view kActive = "Activ";
constexpr std::string_view kPermanent = "Permanent";
constexpr std::string_view kSkillPrefix = "skill.";
constexpr std::string_view kHealthLabel = "PV";
constexpr std::string_view kManaLabel = "PM";
constexpr std::string_view kEffectLabel = "Efect {0}";
constexpr std::string_view kSignedValue = "+0;-0;0";
// Affect types whose clock always reads as running, whatever their applications say.
constexpr std::array<int32_t, 2> kAlwaysActive{541, 542};
// Below this type the name comes from the skill texts.
constexpr int32_t kFirstNamedType = 200;
constexpr int32_t kHealthPoint = 5;
constexpr int32_t kManaPoint = 7;
constexpr int64_t kSecondsPerMinute = 60;

// Points first..last are worded as bonus types bonusOfFirst, bonusOfFirst + 1, ...
struct PointRun {
  int32_t first;
  int32_t last;
  int32_t bonusOfFirst;
};
constexpr std::array<PointRun, 28> kPointRuns{{
    {6, 6, 1},       {8, 8, 2},       {10, 10, 58},    {12, 12, 5},     {13, 13, 3},     {14, 14, 6},
    {15, 15, 4},     {16, 16, 54},    {20, 20, 54},    {96, 96, 54},    {17, 17, 7},     {19, 19, 8},
    {21, 21, 9},     {22, 22, 55},    {97, 97, 55},    {23, 23, 56},    {98, 98, 56},    {32, 32, 10},
    {33, 33, 11},    {34, 34, 52},    {37, 41, 12},    {43, 48, 17},    {53, 53, 63},    {54, 57, 59},
    {59, 62, 78},    {63, 87, 23},    {95, 95, 53},    {114, 126, 64},
}};
constexpr int32_t kLastWordedPoint = 126;

// Indexed by point number, built once at compile time so a tooltip line costs one load.
constexpr std::array<int32_t, kLastWordedPoint + 1> kBonusByPoint = [] {
  std::array<int32_t, kLastWordedPoint + 1> table{};
  for (const PointRun& run : kPointRuns) {
    for (int32_t point = run.first; point <= run.last; ++point) {
      table[static_cast<size_t>(point)] = run.bonusOfFirst + (point - run.first);
    }
  }
  return table;
}();

}  // namespace

int32_t OnlineAffects::BonusTypeOf(int32_t point) {
  if (point < 0 || point > kLastWordedPoint) return 0;
  return kBonusByPoint[static_cast<size_t>(point)];
}

const OriginalItemInfo* OnlineAffects::ItemsOrNull() {
  try {
    return &OriginalItemInfo::Instance();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string OnlineAffects::Remaining(const Entry& entry) const {
  if (std::ranges::find(kAlwaysActive, entry.Definition->type) != kAlwaysActive.end()) return GameText::T(kActive);
  double latest = 0;
  for (const Application& application : entry.Applications) {
    if (!application.Timed) return GameText::T(kPermanent);
    latest = std::max(latest, application.Expires);
  }
  const double left = std::ceil(latest - time_->UnscaledTime());
  const int64_t seconds = left > 0 ? static_cast<int64_t>(left) : 0;
  if (seconds < kSecondsPerMinute) return fmt::format("{}s", seconds);
  return fmt::format("{}m {}s", seconds / kSecondsPerMinute, seconds % kSecondsPerMinute);
}

std::string OnlineAffects::NameOf(const AffectCatalog::Definition& definition) {
  std::string name = GameText::T(definition.name);
  if (definition.type >= kFirstNamedType) return name;
  return GameText::Get(fmt::format("{}{}", kSkillPrefix, definition.type), name).value_or(name);
}

std::string OnlineAffects::Describe(const Entry& entry) const {
  std::string text = entry.Name;
  text += '\n';
  text += Remaining(entry);
  for (const Application& application : entry.Applications) {
    if (application.Line.empty()) continue;
    text += '\n';
    text += application.Line;
  }
  return text;
}

std::string OnlineAffects::BonusLine(int32_t point, int32_t value, const OriginalItemInfo* items) {
  if (const int32_t bonus = BonusTypeOf(point); bonus != 0 && items != nullptr) {
    // A wording the item catalog cannot fill must not take the tick with it: the plain line stands in.
    try {
      return items->ApplyText(bonus, value);
    } catch (const std::exception&) {
    }
  }
  std::string label = point == kHealthPoint ? GameText::T(kHealthLabel)
                      : point == kManaPoint ? GameText::T(kManaLabel)
                                            : GameText::F(kEffectLabel, point);
  label += ' ';
  label += GameText::Culture().Number(static_cast<int64_t>(value), kSignedValue);
  return label;
}

}  // namespace Kelvox::Network
