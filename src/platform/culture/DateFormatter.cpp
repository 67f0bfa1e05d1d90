/*
 * Turns calendar fields into text by walking a pattern from left to right. FormatDate checks the
 * fields and the pattern length, then expands a pattern of at most one character into a full one
 * built from the culture's symbols. CustomDateWriter takes the result token by token: each step
 * appends to the shared output string and returns the index where the next token starts. A pattern
 * that does not fit throws, so the caller never receives partial text.
 */
#include "platform/culture/DateFormatter.h"

#include <algorithm>
#include <array>

#include "platform/core/Error.h"
#include "platform/culture/NumberFormatter.h"

namespace Kelvox::Platform {

namespace {

constexpr size_t kMaxDatePatternLength = 1024;
constexpr int kMaxFieldDigits = 2;
constexpr int kMaxFractionDigits = 7;
constexpr int kHoursPerHalfDay = 12;
// The colons are quoted so that they are copied as they stand; a bare ':' would become the
// culture's time separator.
constexpr std::string_view kSortablePattern = "yyyy'-'MM'-'dd'T'HH':'mm':'ss";

[[noreturn]] void ThrowFormat(std::string_view what) { throw Error(ErrorKind::Format, std::string(what)); }

// A one-letter pattern names one of the culture's patterns, or two of them joined by a space.
struct StandardDatePattern {
  char letter = '\0';
  // Pointers to members rather than texts, so one table serves every culture. A null second means
  // the first pattern stands alone.
  std::string_view DateSymbols::*first = nullptr;
  std::string_view DateSymbols::*second = nullptr;
};

constexpr std::array<StandardDatePattern, 5> kStandardPatterns{{
    {'d', &DateSymbols::shortDatePattern, nullptr},
    {'t', &DateSymbols::shortTimePattern, nullptr},
    {'T', &DateSymbols::longTimePattern, nullptr},
    {'g', &DateSymbols::shortDatePattern, &DateSymbols::shortTimePattern},
    {'G', &DateSymbols::shortDatePattern, &DateSymbols::longTimePattern},
}};

std::string ExpandStandard(std::string_view pattern, const DateSymbols& symbols) {
  // An empty pattern counts as 'G': with the ro-RO symbols it expands to "dd.MM.yyyy HH:mm:ss".
  const char letter = pattern.empty() ? 'G' : pattern[0];
  if (letter == 's') return std::string(kSortablePattern);
  const auto entry = std::find_if(kStandardPatterns.begin(), kStandardPatterns.end(),
                                  [&](const StandardDatePattern& p) { return p.letter == letter; });
  if (entry == kStandardPatterns.end()) ThrowFormat("The standard date pattern is not supported.");
  std::string expanded(symbols.*entry->first);
  if (entry->second != nullptr) {
    expanded += ' ';
    expanded += symbols.*entry->second;
  }
  return expanded;
}

// Needs `at` inside the pattern. The run then counts at least the character itself, so the walk in
// Write moves forward.
int RunLength(std::string_view pattern, size_t at) {
  size_t end = at;
  while (end < pattern.size() && pattern[end] == pattern[at]) ++end;
  return static_cast<int>(end - at);
}

class CustomDateWriter {
 public:
  CustomDateWriter(const DateTimeFields& time, const DateSymbols& symbols) : time_(time), symbols_(symbols) {}

  void Write(std::string_view pattern, std::string& out) const {
    for (size_t at = 0; at < pattern.size();) at = WriteToken(pattern, at, out);
  }

 private:
  size_t WriteToken(std::string_view pattern, size_t at, std::string& out) const {
    const char c = pattern[at];
    const int run = RunLength(pattern, at);
    const size_t next = at + static_cast<size_t>(run);
    switch (c) {
      case 'h':
        // Longer runs of a time letter are capped at two digits, so "hhhh" reads like "hh".
        AppendPaddedDigits(out, Hour12(), std::min(run, kMaxFieldDigits));
        return next;
      case 'H':
        AppendPaddedDigits(out, time_.hour, std::min(run, kMaxFieldDigits));
        return next;
      case 'm':
        AppendPaddedDigits(out, time_.minute, std::min(run, kMaxFieldDigits));
        return next;
      case 's':
        AppendPaddedDigits(out, time_.second, std::min(run, kMaxFieldDigits));
        return next;
      case 'd':
      case 'M':
        if (run > kMaxFieldDigits) ThrowFormat("Day and month names are not supported.");
        AppendPaddedDigits(out, c == 'd' ? time_.day : time_.month, run);
        return next;
      case 'y':
        // Up to two letters give the year within its century: 2005 is "5" under "y" and "05" under
        // "yy". Longer runs write the full year, padded to the run, so "yyyyy" gives "02005".
        AppendPaddedDigits(out, run <= kMaxFieldDigits ? time_.year % 100 : time_.year, run);
        return next;
      case 'f':
      case 'F':
        WriteFraction(c, run, out);
        return next;
      case 't':
        WriteDesignator(run, out);
        return next;
      case 'g':
      case 'z':
      case 'K':
        // ThrowFormat does not return, so control cannot fall through into the ':' case.
        ThrowFormat("Eras and time-zone offsets are not supported.");
      case ':':
        out += symbols_.timeSeparator;
        // Separators advance by one character, not by the run, so "//" writes two of them.
        return at + 1;
      case '/':
        out += symbols_.dateSeparator;
        return at + 1;
      case '\'':
      case '"':
        return WriteQuoted(pattern, at, out);
      case '%':
        return WriteSingleLetter(pattern, at, out);
      case '\\':
        if (at + 1 >= pattern.size()) ThrowFormat("The date pattern ends with an escape.");
        out += pattern[at + 1];
        return at + 2;
      default:
        out += c;
        return at + 1;
    }
  }

  // Hours 0 and 12 both show as 12, while 13 shows as 1.
  int Hour12() const {
    const int hour = time_.hour % kHoursPerHalfDay;
    return hour == 0 ? kHoursPerHalfDay : hour;
  }

  // Whole seconds have no fraction: f writes zeros, F writes nothing and takes a decimal point before it away.
  static void WriteFraction(char letter, int run, std::string& out) {
    if (run > kMaxFractionDigits) ThrowFormat("A second fraction has at most seven digits.");
    if (letter == 'f') {
      out.append(static_cast<size_t>(run), '0');
    } else if (!out.empty() && out.back() == '.') {
      // Under "ss.FFF" the point is already in the output when F is reached, so "07." goes back to
      // "07".
      out.pop_back();
    }
  }

  void WriteDesignator(int run, std::string& out) const {
    const std::string_view designator =
        time_.hour < kHoursPerHalfDay ? symbols_.amDesignator : symbols_.pmDesignator;
    // A single t keeps the first character, "p" from "p. m."; longer runs write the whole
    // designator.
    out += run == 1 ? designator.substr(0, 1) : designator;
  }

  static size_t WriteQuoted(std::string_view pattern, size_t at, std::string& out) {
    const char quote = pattern[at++];
    while (at < pattern.size()) {
      const char c = pattern[at++];
      if (c == quote) return at;
      // A backslash also escapes inside quotes, which lets a literal contain its own quote
      // character. With nothing after it, the loop ends and the quote counts as unclosed.
      if (c == '\\') {
        if (at >= pattern.size()) break;
        out += pattern[at++];
      } else {
        out += c;
      }
    }
    ThrowFormat("The date pattern has an unclosed quote.");
  }

  // "%d" is the custom day rather than the standard short date.
  size_t WriteSingleLetter(std::string_view pattern, size_t at, std::string& out) const {
    if (at + 1 >= pattern.size() || pattern[at + 1] == '%') ThrowFormat("A '%' in a date pattern needs a letter.");
    // Only one letter is passed on, and "%%" was refused above, so the nested Write cannot come
    // back here. In "%dd" the second d is a token of its own: day 5 gives "55".
    Write(pattern.substr(at + 1, 1), out);
    return at + 2;
  }

  // Held by reference, so both objects must outlive the writer.
  const DateTimeFields& time_;
  const DateSymbols& symbols_;
};

}  // namespace

std::string FormatDate(const DateTimeFields& time, std::string_view pattern, const DateSymbols& symbols) {
  // Fields can also be filled in by hand, and the writer does no range checks of its own.
  if (!time.Valid()) throw Error(ErrorKind::Argument, "The date or time is not a real one.");
  if (pattern.size() > kMaxDatePatternLength) ThrowFormat("The date pattern is too long.");
  std::string out;
  const CustomDateWriter writer(time, symbols);
  // A lone character is looked up as a standard pattern even when it is no letter, so "/" by
  // itself throws.
  if (pattern.size() <= 1) {
    writer.Write(ExpandStandard(pattern, symbols), out);
  } else {
    writer.Write(pattern, out);
  }
  return out;
}

}  // namespace Kelvox::Platform
