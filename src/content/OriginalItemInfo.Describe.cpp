// The tooltip lines of an item and the two time formatters they use.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <iterator>
#include <ranges>

#include "content/GameText.h"
#include "content/OriginalItemInfo.h"
#include "platform/text/WhiteSpace.h"

namespace Kelvox::Network {

namespace {

constexpr std::string_view kMuted = "muted";
constexpr std::string_view kDescription = "description";
constexpr std::string_view kCondition = "condition";
constexpr std::string_view kBonus = "bonus";
constexpr std::string_view kPositive = "positive";
constexpr std::string_view kNegative = "negative";
constexpr std::string_view kNormal = "normal";
constexpr std::string_view kSocket = "socket";

constexpr std::string_view kWeapon = "ITEM_WEAPON";
constexpr std::string_view kArmour = "ITEM_ARMOR";
constexpr std::string_view kCostume = "ITEM_COSTUME";
constexpr std::string_view kUse = "ITEM_USE";
constexpr std::string_view kRod = "ITEM_ROD";
constexpr std::string_view kPick = "ITEM_PICK";
constexpr std::string_view kFish = "ITEM_FISH";
constexpr std::string_view kUnique = "ITEM_UNIQUE";
constexpr std::array<std::string_view, 2> kPotions{"USE_POTION", "USE_POTION_NODELAY"};
constexpr std::array<std::string_view, 3> kAccessories{"ARMOR_WRIST", "ARMOR_NECK", "ARMOR_EAR"};

constexpr std::string_view kLevelLimit = "LEVEL";
constexpr std::string_view kWearTimer = "TIMER_BASED_ON_WEAR";
constexpr std::string_view kRealTime = "REAL_TIME";
constexpr std::string_view kFirstUse = "REAL_TIME_FIRST_USE";

constexpr std::string_view kAntiGive = "ANTI_GIVE";
constexpr std::string_view kAntiMale = "ANTI_MALE";
constexpr std::string_view kAntiFemale = "ANTI_FEMALE";
constexpr std::string_view kJoiner = " · ";
constexpr std::string_view kDescriptionPrefix = "description.";
constexpr std::string_view kSummaryPrefix = "summary.";
constexpr std::string_view kSkillPrefix = "skill.";

constexpr int32_t kSkillBook = 50300;
constexpr int32_t kFreeSlotLow = 1;
constexpr int32_t kFreeSlotHigh = 2;
constexpr int32_t kStoneFragment = 28960;
constexpr int32_t kToolLevelDivisor = 10;
constexpr float kFishLengthDivisor = 100;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
// The unique item's value 2 says whether its remaining time is an instant or minutes.
constexpr int32_t kUniqueExpiresAtInstant = 1;
// The cultures write years 1 to 9999; a day inside, so that no local time zone leaves them.
constexpr int64_t kFirstInstant = -62135596800 + kSecondsPerDay;
constexpr int64_t kLastInstant = 253402300799 - kSecondsPerDay;

struct BookClass {
  std::string_view job{};
  std::string_view name{};
  bool translated = false;
};
constexpr std::array<BookClass, 5> kBookClasses{{
    {"WARRIOR", "Războinic", true},
    {"ASSASSIN", "Ninja", false},
    {"SURA", "Sura", false},
    {"SHAMAN", "Șaman", true},
    {"WOLFMAN", "Lycan", false},
}};

struct Restriction {
  std::string_view flag{};
  std::string_view text{};
};
constexpr std::array<Restriction, 5> kRestrictions{{
    {"ANTI_DROP", "Nu poate fi aruncat"},
    {"ANTI_SELL", "Nu poate fi vândut la NPC"},
    {"ANTI_GIVE", "Nu poate fi negociat"},
    {"ANTI_SAFEBOX", "Nu poate fi depozitat"},
    {"ANTI_MYSHOP", "Nu poate fi pus în magazin"},
}};

template <size_t N>
bool OneOf(std::string_view value, const std::array<std::string_view, N>& set) {
  return std::ranges::find(set, value) != set.end();
}

std::string Plain(int64_t value) { return GameText::Culture().Number(value); }

std::string Joined(std::string_view label, const std::vector<std::string>& parts) {
  std::string text(label);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += kJoiner;
    text += parts[i];
  }
  return text;
}

static_assert(std::input_iterator<OriginalItemInfo::DescribeLines::Iterator>);
static_assert(std::ranges::input_range<OriginalItemInfo::DescribeLines>);

}  // namespace

// One walk over the parts of a tooltip, in their order, for a vnum the catalog knows.
struct OriginalItemInfo::Walk {
  OriginalItemInfo& info;
  int32_t vnum = 0;
  const Facts& record;
  const ItemDetails* details = nullptr;
  const NameLookup& name;
  std::optional<int64_t> level{};
  std::vector<Line>& lines;

  int64_t V(size_t i) const { return record.values[i]; }
  int64_t S(size_t i) const { return details->Sockets[i]; }
  bool Is(std::string_view type) const { return record.type == type; }
  bool Anti(std::string_view flag) const { return HasFlag(record.anti, flag); }
  void Add(std::string text, std::string_view style) { lines.push_back({std::move(text), style}); }

  void Run() {
    Description();
    Summary();
    Levels();
    SkillBook();
    Weapon();
    Armour();
    Potion();
    BuiltInBonuses();
    RolledBonuses();
    Wearers();
    if (details != nullptr) {
      ToolsAndSockets();
      TimeLimits();
      Unique();
    }
    Restrictions();
  }

  // The record's own text under `prefix`, then the asked vnum's when the record is a range.
  std::string Lookup(std::string_view prefix, const std::string& fallback) const {
    std::string text = GameText::Get(fmt::format("{}{}", prefix, record.vnum), fallback).value_or(fallback);
    if (record.vnum != vnum) text = GameText::Get(fmt::format("{}{}", prefix, vnum), text).value_or(text);
    return text;
  }

  void Description() {
    std::string text = Lookup(kDescriptionPrefix, record.description);
    if (Platform::Text::IsBlank(text)) return;
    // The restrictions line already says so for an item that cannot be traded.
    const std::string noTrade = GameText::T("Nu se poate negocia.");
    if (Anti(kAntiGive) && !noTrade.empty() && text.ends_with(noTrade)) {
      const std::string_view kept = std::string_view(text).substr(0, text.size() - noTrade.size());
      text = std::string(Platform::Text::TrimEndWhiteSpace(kept));
      if (text.empty()) return;
    }
    Add(std::move(text), kDescription);
  }

  void Summary() {
    std::string text = Lookup(kSummaryPrefix, record.summary);
    if (!Platform::Text::IsBlank(text)) Add(std::move(text), kCondition);
  }

  void Levels() {
    for (const Limit& limit : record.limits) {
      if (limit.type != kLevelLimit || limit.value < 1) continue;
      const bool tooLow = level && *level < limit.value;
      Add(GameText::T("De la nivelul: ") + Plain(limit.value), tooLow ? kNegative : kCondition);
    }
  }

  void SkillBook() {
    if (vnum != kSkillBook || details == nullptr || S(0) < 1) return;
    const auto skill = info.bookSkills_.find(details->Sockets[0]);
    if (skill == info.bookSkills_.end()) {
      Add(GameText::T("Competență #") + Plain(S(0)), kCondition);
      return;
    }
    const BookSkill& book = skill->second;
    const std::string name = GameText::Get(fmt::format("{}{}", kSkillPrefix, book.id), book.name).value_or(book.name);
    Add(GameText::T("Competență: ") + name, kBonus);
    const auto known = std::ranges::find(kBookClasses, std::string_view(book.job), &BookClass::job);
    std::string job = book.job;
    if (known != kBookClasses.end()) job = known->translated ? GameText::T(known->name) : std::string(known->name);
    Add(GameText::T("Clasă: ") + job, kCondition);
  }

  void Weapon() {
    if (!Is(kWeapon)) return;
    Add(GameText::F("Valoarea atacului {0} – {1}", V(3) + V(5), V(4) + V(5)), kPositive);
    if (V(1) >= 1 || V(2) >= 1) Add(GameText::F("Atac magic {0} – {1}", V(1) + V(5), V(2) + V(5)), kPositive);
  }

  void Armour() {
    if (!Is(kArmour)) return;
    if (V(1) >= 1) Add(GameText::T("Apărare ") + Plain(V(1) + 2 * V(5)), kPositive);
    if (V(0) >= 1) Add(GameText::T("Apărare magică ") + Plain(V(0)), kPositive);
  }

  void Potion() {
    if (!Is(kUse) || !OneOf(record.subtype, kPotions)) return;
    if (V(0) >= 1) Add(GameText::F("Restabilește {0} PV", V(0)), kPositive);
    if (V(1) > 0) Add(GameText::F("Restabilește {0} PM", V(1)), kPositive);
  }

  void BuiltInBonuses() {
    for (const Apply& apply : record.applies) {
      if (apply.type == 0 || apply.value == 0) continue;
      Add(info.ApplyText(apply.type, apply.value), apply.value > 0 ? kPositive : kNegative);
    }
  }

  void RolledBonuses() {
    if (details == nullptr) return;
    for (const ItemAttribute& attribute : details->Attributes) {
      if (attribute.Type == 0 || attribute.Value == 0) continue;
      Add(info.ApplyText(attribute.Type, attribute.Value), attribute.Value > 0 ? kBonus : kNegative);
    }
  }

  void Wearers() {
    if (!Is(kWeapon) && !Is(kArmour) && !Is(kCostume)) return;
    std::vector<std::string> classes;
    for (const Job& job : Jobs) {
      const bool barred = std::ranges::any_of(job.flags, [&](std::string_view f) { return !f.empty() && Anti(f); });
      if (!barred) classes.push_back(GameText::T(job.name));
    }
    Add(Joined(GameText::T("Poate fi purtat de: "), classes), kCondition);
    if (Anti(kAntiMale)) Add(GameText::T("Doar personaje feminine"), kCondition);
    if (Anti(kAntiFemale)) Add(GameText::T("Doar personaje masculine"), kCondition);
  }

  void ToolsAndSockets() {
    if (Is(kRod) || Is(kPick)) {
      Tool();
    } else if (Is(kFish)) {
      if (S(0) > 0) Add(GameText::F("Lungime: {0:F2} cm", static_cast<float>(S(0)) / kFishLengthDivisor), kNormal);
    } else if (Is(kArmour) && OneOf(record.subtype, kAccessories)) {
      Accessory();
    } else if (Is(kWeapon) || Is(kArmour)) {
      Sockets();
    }
  }

  void Tool() {
    Add(GameText::T("Nivel unealtă: ") + Plain(V(0) / kToolLevelDivisor), kCondition);
    Add(GameText::F("Experiență: {0} / {1}", S(0), V(2)), kNormal);
    if (!Is(kRod)) return;
    if (S(2) > 0) {
      Add(GameText::T("Momeală pregătită"), kPositive);
    } else {
      Add(GameText::T("Fără momeală"), kMuted);
    }
  }

  void Accessory() {
    if (S(1) >= 1) Add(GameText::F("Inserții accesorii: {0} / {1}", S(0), S(1)), kCondition);
    if (S(2) > 0) Add(GameText::T("Inserție: ") + Duration(S(2)), kMuted);
  }

  void Sockets() {
    for (const int32_t socket : details->Sockets) {
      if (socket == 0) continue;
      if (socket == kFreeSlotLow || socket == kFreeSlotHigh) {
        Add(GameText::T("◦ Slot de piatră liber"), kMuted);
      } else if (socket == kStoneFragment) {
        Add(GameText::T("Fragment de piatră"), kNegative);
      } else {
        Stone(socket);
      }
    }
  }

  void Stone(int32_t stone) {
    std::string shown = name ? name(stone) : std::string();
    if (shown.empty()) {
      const std::string fallback = fmt::format("#{}", stone);
      shown = GameText::Item(stone, fallback).value_or(fallback);
    }
    Add(std::move(shown), kSocket);
    const Facts* facts = info.Get(stone);
    if (facts == nullptr) return;
    for (const Apply& apply : facts->applies) {
      if (apply.type != 0 && apply.value != 0) Add(info.ApplyText(apply.type, apply.value), kPositive);
    }
  }

  void TimeLimits() {
    for (const Limit& limit : record.limits) {
      if (limit.type == kWearTimer) {
        Add(GameText::T("Timp de utilizare rămas: ") + Duration(S(0)), S(0) > 0 ? kCondition : kNegative);
      } else if (limit.type == kRealTime) {
        if (S(0) > 0) Add(Expiry(S(0)), kCondition);
      } else if (limit.type == kFirstUse) {
        if (S(1) != 0) {
          Add(Expiry(S(0)), kCondition);
        } else {
          Add(GameText::T("Durată de la prima utilizare: ") + Duration(S(0) != 0 ? S(0) : limit.value), kCondition);
        }
      }
    }
  }

  void Unique() {
    if (!Is(kUnique) || S(2) <= 0) return;
    if (std::ranges::any_of(record.limits, [](const Limit& l) { return l.type == kRealTime; })) return;
    if (V(2) == kUniqueExpiresAtInstant) {
      Add(Expiry(S(2)), kCondition);
    } else {
      Add(GameText::T("Timp rămas: ") + Duration(S(2) * kSecondsPerMinute), kCondition);
    }
  }

  void Restrictions() {
    std::vector<std::string> texts;
    for (const Restriction& restriction : kRestrictions) {
      if (Anti(restriction.flag)) texts.push_back(GameText::T(restriction.text));
    }
    if (!texts.empty()) Add(Joined("", texts), kMuted);
  }
};

std::vector<OriginalItemInfo::Line> OriginalItemInfo::Lines(int32_t vnum, const ItemDetails* details,
                                                            const NameLookup& name, std::optional<int64_t> level) {
  std::vector<Line> lines;
  const Facts* record = Get(vnum);
  if (record == nullptr) {
    lines.push_back({GameText::T("Informațiile acestui obiect nu sunt în catalogul original."), kMuted});
    return lines;
  }
  Walk{*this, vnum, *record, details, name, level, lines}.Run();
  return lines;
}

OriginalItemInfo::DescribeLines OriginalItemInfo::Describe(int32_t vnum, std::shared_ptr<const ItemDetails> details,
                                                           NameLookup name, std::span<const int64_t> points) const {
  DescribeLines range;
  range.vnum_ = vnum;
  range.details_ = std::move(details);
  range.name_ = std::move(name);
  // Only the level is read, so the caller's point table need not outlive the range.
  if (points.size() >= 2) range.level_ = points[1];
  return range;
}

OriginalItemInfo::DescribeLines::Iterator OriginalItemInfo::DescribeLines::begin() const {
  return Iterator(std::make_shared<const std::vector<Line>>(
      Instance().Lines(vnum_, details_.get(), name_, level_)));
}

std::string OriginalItemInfo::Expiry(int64_t unixSeconds) {
  const auto instant = static_cast<std::time_t>(std::clamp(unixSeconds, kFirstInstant, kLastInstant));
  return GameText::T("Expiră: ") + GameText::Culture().Date(instant, "g");
}

std::string OriginalItemInfo::Duration(int64_t seconds) {
  const int64_t n = std::max<int64_t>(0, seconds);
  if (n >= kSecondsPerDay) return GameText::F("{0}z {1}h", n / kSecondsPerDay, n % kSecondsPerDay / kSecondsPerHour);
  if (n >= kSecondsPerHour) {
    return GameText::F("{0}h {1}m", n / kSecondsPerHour, n % kSecondsPerHour / kSecondsPerMinute);
  }
  return GameText::F("{0}m {1}s", n / kSecondsPerMinute, n % kSecondsPerMinute);
}

}  // namespace Kelvox::Network
