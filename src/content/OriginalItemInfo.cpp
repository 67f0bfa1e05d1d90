/*
 * Turns the JSON item catalog into in-memory tables and answers questions about items from them.
 * Instance reads the catalog when no instance is held, and the constructor passes its lists to
 * ReadItems, ReadWording and ReadSkills, which skip and count records that fail to parse. Get
 * resolves an item number to a record, MatchesWearer builds on Get to test class and sex
 * restrictions, and ApplyText turns a bonus type and value into display text. The instance, the
 * unreadable mark and the content subscription share one static state, which a content change
 * empties, so pointers from Get die with the instance.
 */
#include "content/OriginalItemInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "content/ContentJsonAsset.h"
#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/Subscription.h"

namespace Kelvox::Network {

namespace {

using nlohmann::json;
using Fields = ContentJsonAsset::Fields;

constexpr std::string_view kItems = "items";
constexpr std::string_view kWording = "applies";
constexpr std::string_view kSkills = "skills";
constexpr std::string_view kApplyPrefix = "apply.";
// The sections after "1:" are the positive, negative and zero forms, so type 7 with value 5 reads
// "Efect 7: +5".
constexpr std::string_view kNoWording = "Efect {0}: {1:+0;-0;0}";
constexpr char kFlagSeparator = '|';
constexpr std::string_view kPlaceholderRun = "+0123456789.";
constexpr std::string_view kPlaceholderKinds = "dfs";

constexpr std::array<std::string_view, 4> kRestrictedTypes{"ITEM_WEAPON", "ITEM_ARMOR", "ITEM_COSTUME", "ITEM_BELT"};
constexpr std::string_view kUnique = "ITEM_UNIQUE";
constexpr std::string_view kNotWorn = "0";
constexpr std::string_view kAntiMale = "ANTI_MALE";
constexpr std::string_view kAntiFemale = "ANTI_FEMALE";
// Race 8 is the fifth class, which has one form only, barred like the male races.
constexpr int32_t kLycanRace = 8;
constexpr size_t kLycanClass = 4;
constexpr int32_t kClassesPerSex = 4;
// The sex flag that bars each race, indexed by race.
constexpr std::array<std::string_view, OriginalItemInfo::LastRace + 1> kSexFlags{
    kAntiMale, kAntiFemale, kAntiMale, kAntiFemale, kAntiFemale, kAntiMale, kAntiFemale, kAntiMale, kAntiMale};

struct InfoState {
  std::unique_ptr<OriginalItemInfo> instance{};
  // The content's catalog is not a JSON object: every access fails until the content changes.
  bool unreadable = false;
  Platform::Subscription changed{};
};

// A function-local static is built on the first call, so the state does not depend on the order in
// which other globals are initialised.
InfoState& State() {
  static InfoState state;
  return state;
}

[[noreturn]] void FailMissing() {
  throw Platform::Error(Platform::ErrorKind::InvalidOperation, std::string(OriginalItemInfo::MissingMessage));
}

// Only these items have their anti flags looked at by MatchesWearer. A unique item counts only
// when its wear text is neither empty nor "0".
bool IsRestricted(const OriginalItemInfo::Facts& facts) {
  if (std::ranges::find(kRestrictedTypes, facts.type) != kRestrictedTypes.end()) return true;
  return facts.type == kUnique && !facts.wear.empty() && facts.wear != kNotWorn;
}

// Every '%', a run of '+', digits and '.', then 'd', 'f' or 's', becomes the value; the rest stays as written.
std::string ReplacePlaceholders(std::string_view text, std::string_view value) {
  std::string out;
  out.reserve(text.size() + value.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // Looks ahead without consuming. In "%+d%%" with value "5", the run "+" ends at 'd' and the
    // whole token becomes "5", while each later '%' has no kind after it and is copied, giving
    // "5%%".
    size_t kind = i + 1;
    while (kind < text.size() && kPlaceholderRun.find(text[kind]) != std::string_view::npos) ++kind;
    if (kind < text.size() && kPlaceholderKinds.find(text[kind]) != std::string_view::npos) {
      out += value;
      i = kind + 1;
    } else {
      // Only the '%' is copied, so the characters looked at are scanned again and may start a
      // placeholder themselves.
      out += text[i++];
    }
  }
  return out;
}

// Left to right, without overlaps: "%%%" with "%%" folded reads "%%".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  return out.append(text.substr(start));
}

using Facts = OriginalItemInfo::Facts;

// One field of an item record: its name and how it is read. Records are walked member by member through this
// table, since a catalog holds tens of thousands of them.
struct FactsField {
  std::string_view key{};
  void (*read)(Fields& fields, const json& value, Facts& facts) = nullptr;
};

// Each member pointer yields its own function with the same signature, which lets the table hold
// plain function pointers.
template <int32_t Facts::*Member>
void ReadInt32(Fields& fields, const json& value, Facts& facts) {
  facts.*Member = fields.Int32Of(&value);
}
template <std::string Facts::*Member>
void ReadText(Fields& fields, const json& value, Facts& facts) {
  facts.*Member = fields.TextOf(&value);
}
void ReadLimits(Fields& fields, const json& value, Facts& facts) {
  fields.EachOf(&value, [&](Fields& limit) { facts.limits.push_back({limit.Text("type"), limit.Int32("value")}); });
}
void ReadApplies(Fields& fields, const json& value, Facts& facts) {
  fields.EachOf(&value, [&](Fields& apply) { facts.applies.push_back({apply.Int32("type"), apply.Int32("value")}); });
}
void ReadValues(Fields& fields, const json& value, Facts& facts) {
  const std::vector<int32_t> values = fields.Int32ListOf(&value);
  // Copies no more than both sides hold: of eight listed values the first six are kept, and a list
  // of four leaves the last two at 0.
  std::copy_n(values.begin(), std::min(values.size(), facts.values.size()), facts.values.begin());
}

// The count must equal the number of rows. A spare slot would have an empty key and a null reader,
// which ReadFacts would call for a member with an empty name.
constexpr std::array<FactsField, 15> kFactsFields{{
    {"vnum", &ReadInt32<&Facts::vnum>},
    {"end", &ReadInt32<&Facts::end>},
    {"gold", &ReadInt32<&Facts::gold>},
    {"refined", &ReadInt32<&Facts::refined>},
    {"sockets", &ReadInt32<&Facts::sockets>},
    {"type", &ReadText<&Facts::type>},
    {"subtype", &ReadText<&Facts::subtype>},
    {"anti", &ReadText<&Facts::anti>},
    {"flags", &ReadText<&Facts::flags>},
    {"wear", &ReadText<&Facts::wear>},
    {"description", &ReadText<&Facts::description>},
    {"summary", &ReadText<&Facts::summary>},
    {"limits", &ReadLimits},
    {"applies", &ReadApplies},
    {"values", &ReadValues},
}};

// Works from the members present, so an absent one keeps its default in Facts and an unknown key
// is ignored. Failures gather in `fields`, and the caller must check Ok before using the facts.
void ReadFacts(Fields& fields, Facts& facts) {
  fields.Members([&](std::string_view key, const json& value) {
    const auto field = std::ranges::find(kFactsFields, key, &FactsField::key);
    if (field != kFactsFields.end()) field->read(fields, value, facts);
  });
}

const json* RequiredList(Fields& root, std::string_view key) {
  const json* list = root.List(key);
  if (list == nullptr) {
    Platform::Log::Warning(fmt::format("Game data {} has no {} list; it reads as empty.",
                                       OriginalItemInfo::CatalogName, key));
  }
  return list;
}

}  // namespace

OriginalItemInfo& OriginalItemInfo::Instance() {
  InfoState& state = State();
  if (!state.changed) {
    // The callback captures nothing and fetches the state itself. Clearing the unreadable mark
    // along with the instance is what allows new content to be read.
    state.changed = PatchContent::ContentChanged([] {
      InfoState& dropped = State();
      dropped.instance.reset();
      dropped.unreadable = false;
    });
  }
  if (state.instance) return *state.instance;
  if (state.unreadable) FailMissing();
  const ContentJsonAsset::Document document = ContentJsonAsset::Read(CatalogName);
  // Throws without marking the state, which is why a later call reads again; the unreadable case
  // below sets the mark first.
  if (document.status == ContentJsonAsset::Status::Missing) FailMissing();
  if (document.status == ContentJsonAsset::Status::Unreadable) {
    state.unreadable = true;
    FailMissing();
  }
  // The constructor is private, so std::make_unique could not call it. If it throws, reset has not
  // run and the state still holds no instance.
  state.instance.reset(new OriginalItemInfo(document.root));
  return *state.instance;
}

OriginalItemInfo::OriginalItemInfo(const json& root) {
  // A top-level member of another kind reads like an absent one.
  Fields fields(root);
  ReadItems(RequiredList(fields, kItems));
  ReadWording(RequiredList(fields, kWording));
  // Fetched without RequiredList, so a catalog without skills gives no warning.
  ReadSkills(fields.List(kSkills));
}

void OriginalItemInfo::ReadItems(const json* items) {
  if (items == nullptr) return;
  // Get hands out pointers into this vector, so nothing may be added to it once the instance is in
  // use.
  records_.reserve(items->size());
  items_.reserve(items->size());
  size_t skipped = 0;
  for (const json& record : *items) {
    Fields fields(record);
    Facts facts;
    ReadFacts(fields, facts);
    if (!fields.Ok()) {
      ++skipped;
      continue;
    }
    // The position this record takes when it is pushed below. Skipped records never reach this
    // line, so indices stay in step with records_.
    const auto index = static_cast<uint32_t>(records_.size());
    items_.insert_or_assign(facts.vnum, index);
    // An end equal to vnum, or left at 0, means a single item: vnum 50 with end 59 is a range,
    // vnum 50 with end 0 is not.
    if (facts.vnum < facts.end) ranges_.push_back(index);
    records_.push_back(std::move(facts));
  }
  ContentJsonAsset::WarnSkipped(CatalogName, kItems, skipped, items->size());
}

void OriginalItemInfo::ReadWording(const json* applies) {
  if (applies == nullptr) return;
  size_t skipped = 0;
  for (const json& record : *applies) {
    Fields fields(record);
    const int32_t id = fields.Int32("id");
    // The name is not stored, but it is read through the same Fields that Ok judges below.
    fields.Text("name");
    std::string text = fields.Text("text");
    if (!fields.Ok()) {
      ++skipped;
      continue;
    }
    wording_.insert_or_assign(id, std::move(text));
  }
  ContentJsonAsset::WarnSkipped(CatalogName, kWording, skipped, applies->size());
}

void OriginalItemInfo::ReadSkills(const json* skills) {
  if (skills == nullptr) return;
  size_t skipped = 0;
  for (const json& record : *skills) {
    Fields fields(record);
    BookSkill skill{fields.Int32("id"), fields.Text("job"), fields.Text("name")};
    if (!fields.Ok()) {
      ++skipped;
      continue;
    }
    // A later record with the same id replaces the earlier one.
    bookSkills_.insert_or_assign(skill.id, std::move(skill));
  }
  ContentJsonAsset::WarnSkipped(CatalogName, kSkills, skipped, skills->size());
}

// An exact record wins over a range that covers the same number. With a range 50 to 59, asking for
// 55 scans ranges_ once, then finds 55 in items_ directly. A number that nothing covers is not
// remembered and scans every range on each call.
const OriginalItemInfo::Facts* OriginalItemInfo::Get(int32_t vnum) {
  if (const auto found = items_.find(vnum); found != items_.end()) return &records_[found->second];
  for (const uint32_t index : ranges_) {
    const Facts& range = records_[index];
    if (vnum < range.vnum || vnum > range.end) continue;
    // Growing this map leaves records_ alone, so pointers handed out earlier stay valid.
    items_.emplace(vnum, index);
    return &range;
  }
  return nullptr;
}

std::string OriginalItemInfo::ApplyText(int32_t type, int32_t value) const {
  const auto wording = wording_.find(type);
  if (wording == wording_.end()) return GameText::F(kNoWording, type, value);
  // The catalog's wording serves both as the source text given to the lookup and as the fallback
  // when it yields nothing.
  const std::string text =
      GameText::Get(fmt::format("{}{}", kApplyPrefix, type), wording->second).value_or(wording->second);
  const std::string number = GameText::Culture().Number(static_cast<int64_t>(value));
  // The "+-" step has to follow the insertion of the number: "+%d%%" with "-5" becomes "+-5%%",
  // then "+-5%", then "-5%".
  return ReplaceAll(ReplaceAll(ReplacePlaceholders(text, number), "%%", "%"), "+-", "-");
}

bool OriginalItemInfo::MatchesWearer(int32_t vnum, int32_t race) {
  if (race < 0 || race > LastRace) return true;
  const Facts* facts = Get(vnum);
  if (facts == nullptr || facts->anti.empty() || !IsRestricted(*facts)) return true;
  // Race 5 gives 5 % 4 = 1, the second class. Race 8 would give 0, the first class, so it is sent
  // to index 4 instead.
  const Job& job = Jobs[race == kLycanRace ? kLycanClass : static_cast<size_t>(race % kClassesPerSex)];
  const bool barred = std::ranges::any_of(job.flags, [&](std::string_view flag) {
    // Empty flags are passed over, since HasFlag would find one between two adjacent separators or
    // after a trailing one.
    return !flag.empty() && HasFlag(facts->anti, flag);
  });
  // Class and sex are tested apart, and either flag alone is enough to refuse the wearer.
  return !barred && !HasFlag(facts->anti, kSexFlags[static_cast<size_t>(race)]);
}

// Compares whole entries with exact case, so a flag that is only part of a longer one does not
// match.
bool OriginalItemInfo::HasFlag(std::string_view flags, std::string_view flag) {
  for (size_t start = 0; start <= flags.size();) {
    // The last entry has no separator after it, so "not found" is cut to the text's end. For
    // "A|BC" the entries are 0 to 1 and 2 to 4; start then becomes 5 and the loop ends.
    const size_t end = std::min(flags.find(kFlagSeparator, start), flags.size());
    if (flags.substr(start, end - start) == flag) return true;
    start = end + 1;
  }
  return false;
}

// Keeps the subscription, so the next Instance call does not subscribe a second time.
void OriginalItemInfo::ResetForTests() {
  InfoState& state = State();
  state.instance.reset();
  state.unreadable = false;
}

}  // namespace Kelvox::Network
