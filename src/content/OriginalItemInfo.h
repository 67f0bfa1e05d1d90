#pragma once
// The process-wide catalog of item facts by item number ("vnum"), built on first use from the item catalog of
// the content and dropped when the content changes: records and ranges of records, the wording of every bonus
// type, the skill books, who may wear what, and the ordered tooltip lines of an item. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "protocol/ItemDetails.h"

namespace Kelvox::Network {

class OriginalItemInfo {
 public:
  static constexpr std::string_view CatalogName = "KelvoxItems/catalog";
  static constexpr std::string_view MissingMessage = "Original item inspector data is missing.";
  static constexpr size_t ValueCount = 6;
  // Races from 0 to this one are character races; any other race may use everything.
  static constexpr int32_t LastRace = 8;

  struct Limit {
    std::string type{};
    int32_t value = 0;
  };
  struct Apply {
    int32_t type = 0;
    int32_t value = 0;
  };
  // One record of the catalog: an item, or the range vnum..end of items when end > vnum.
  struct Facts {
    int32_t vnum = 0;
    int32_t end = 0;
    int32_t gold = 0;
    int32_t refined = 0;
    int32_t sockets = 0;
    std::string type{};
    std::string subtype{};
    // Restriction flags joined by '|'.
    std::string anti{};
    std::string flags{};
    // Empty or "0" when the item is not worn.
    std::string wear{};
    std::string description{};
    std::string summary{};
    std::vector<Limit> limits{};
    std::vector<Apply> applies{};
    // Entries the catalog leaves out read 0.
    std::array<int32_t, ValueCount> values{};
  };
  struct BookSkill {
    int32_t id = 0;
    std::string job{};
    std::string name{};
  };
  // A character class: the restriction flags that bar it and its display name (a source text).
  struct Job {
    std::array<std::string_view, 2> flags{};
    std::string_view name{};
  };
  static constexpr std::array<Job, 5> Jobs{{
      {{"ANTI_WARRIOR", "ANTI_MUSA"}, "Războinic"},
      {{"ANTI_ASSASSIN", "ANTI_JAJA"}, "Ninja"},
      {{"ANTI_SURA", ""}, "Sura"},
      {{"ANTI_SHAMAN", "ANTI_MUDANG"}, "Șaman"},
      {{"ANTI_WOLFMAN", ""}, "Lycan"},
  }};

  // One tooltip line and the style class its renderer applies.
  struct Line {
    std::string Text{};
    std::string_view Style{};
    friend bool operator==(const Line&, const Line&) = default;
  };
  // The display name of an item number; an empty answer counts as none.
  using NameLookup = std::function<std::string(int32_t vnum)>;

  // The lines of one item as a range: every walk computes them afresh from the catalog instance current when
  // the walk begins (so a content change is seen by the next walk), and begin() raises what Instance raises.
  class DescribeLines {
   public:
    class Iterator {
     public:
      using value_type = Line;
      using difference_type = std::ptrdiff_t;
      using iterator_concept = std::input_iterator_tag;

      Iterator() = default;
      explicit Iterator(std::shared_ptr<const std::vector<Line>> lines) : lines_(std::move(lines)) {}
      const Line& operator*() const { return (*lines_)[index_]; }
      const Line* operator->() const { return &(*lines_)[index_]; }
      Iterator& operator++() {
        ++index_;
        return *this;
      }
      void operator++(int) { ++index_; }
      friend bool operator==(const Iterator& it, std::default_sentinel_t) {
        return !it.lines_ || it.index_ >= it.lines_->size();
      }

     private:
      std::shared_ptr<const std::vector<Line>> lines_{};
      size_t index_ = 0;
    };

    Iterator begin() const;
    std::default_sentinel_t end() const { return {}; }

   private:
    friend class OriginalItemInfo;
    int32_t vnum_ = 0;
    std::shared_ptr<const ItemDetails> details_{};
    NameLookup name_{};
    std::optional<int64_t> level_{};
  };

  // The shared instance, built now when there is none. Error(InvalidOperation, MissingMessage) when the
  // content holds no item catalog (the next call tries again) or holds text that is not a JSON object (not
  // read again until the content changes). The instance, and every record it hands out, lives until the next
  // content change: keep neither across frames.
  static OriginalItemInfo& Instance();

  // The record of the vnum, else the first range in catalog order that covers it (remembered for the vnum from
  // then on), else null.
  const Facts* Get(int32_t vnum);
  // The display text of one bonus in the current language.
  std::string ApplyText(int32_t type, int32_t value) const;
  // Whether a character of the race (0 to LastRace) may wear or use the item.
  bool MatchesWearer(int32_t vnum, int32_t race);
  // The tooltip lines of the item, from its concrete details (null: none) and the player's points (entry 1 is
  // the level; empty: none).
  DescribeLines Describe(int32_t vnum, std::shared_ptr<const ItemDetails> details, NameLookup name,
                         std::span<const int64_t> points) const;
  // "Expiră: " and the instant in local time, in the current culture's short date and time.
  static std::string Expiry(int64_t unixSeconds);
  // "1z 1h", "1h 1m" or "1m 1s"; a negative duration reads as 0.
  static std::string Duration(int64_t seconds);

  // Whether the flags joined by '|' (a record's `anti` or `flags`) hold the flag itself.
  static bool HasFlag(std::string_view flags, std::string_view flag);

  // Tests only: drop the instance and forget unreadable content.
  static void ResetForTests();

 private:
  struct Walk;

  explicit OriginalItemInfo(const nlohmann::json& root);
  void ReadItems(const nlohmann::json* items);
  void ReadWording(const nlohmann::json* applies);
  void ReadSkills(const nlohmann::json* skills);
  std::vector<Line> Lines(int32_t vnum, const ItemDetails* details, const NameLookup& name,
                          std::optional<int64_t> level);

  // Every record kept, in catalog order.
  std::vector<Facts> records_{};
  // Item numbers to records: the last record of each vnum, and every vnum resolved through a range.
  std::unordered_map<int32_t, uint32_t> items_{};
  // The records with vnum < end, in catalog order.
  std::vector<uint32_t> ranges_{};
  std::unordered_map<int32_t, std::string> wording_{};
  std::unordered_map<int32_t, BookSkill> bookSkills_{};
};

}  // namespace Kelvox::Network
