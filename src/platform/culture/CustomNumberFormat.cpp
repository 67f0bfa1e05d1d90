#include "platform/culture/CustomNumberFormat.h"

#include <algorithm>
#include <climits>

#include "platform/culture/NumberFormatter.h"

namespace Kelvox::Platform {

namespace {

constexpr std::string_view kPerMille = "\u2030";
constexpr int kGroupSize = 3;
constexpr int kMaxExponentDigits = 10;
constexpr int kNoDigit = INT_MAX;

bool IsPerMilleAt(std::string_view pattern, size_t at) { return pattern.substr(at, kPerMille.size()) == kPerMille; }

// `at` points past the opening quote; an unclosed literal runs to the end, as the runtime reads it.
size_t SkipQuoted(std::string_view pattern, size_t at, char quote) {
  while (at < pattern.size() && pattern[at++] != quote) {
  }
  return at;
}

// `at` points past the backslash.
size_t SkipEscaped(std::string_view pattern, size_t at) { return at < pattern.size() ? at + 1 : at; }

// The start of section `index` (0 positive, 1 negative, 2 zero); a missing or empty section falls back to the
// first one.
size_t FindSection(std::string_view pattern, int index) {
  if (index == 0) return 0;
  size_t at = 0;
  while (at < pattern.size()) {
    const char c = pattern[at++];
    if (c == '\'' || c == '"') {
      at = SkipQuoted(pattern, at, c);
    } else if (c == '\\') {
      at = SkipEscaped(pattern, at);
    } else if (c == ';' && --index == 0) {
      return at < pattern.size() && pattern[at] != ';' ? at : 0;
    }
  }
  return 0;
}

// What one section asks for, read before any digit is written.
struct SectionLayout {
  int digitCount = 0;         // 0 and # placeholders
  int decimalPos = -1;        // placeholders before the decimal point
  int firstZero = kNoDigit;   // placeholders before the first 0
  int lastZero = 0;           // placeholders up to and including the last 0
  bool scientific = false;
  bool grouped = false;
  int scaleAdjust = 0;        // powers of ten added by % and ‰, removed by scaling commas
};

bool StartsExponent(std::string_view pattern, size_t at) {
  if (at < pattern.size() && pattern[at] == '0') return true;
  return at + 1 < pattern.size() && (pattern[at] == '+' || pattern[at] == '-') && pattern[at + 1] == '0';
}

SectionLayout ReadLayout(std::string_view pattern, size_t at) {
  SectionLayout layout;
  int commaPos = -1;
  int commaCount = 0;
  while (at < pattern.size() && pattern[at] != ';') {
    if (IsPerMilleAt(pattern, at)) {
      layout.scaleAdjust += 3;
      at += kPerMille.size();
      continue;
    }
    const char c = pattern[at++];
    switch (c) {
      case '#':
        ++layout.digitCount;
        break;
      case '0':
        if (layout.firstZero == kNoDigit) layout.firstZero = layout.digitCount;
        layout.lastZero = ++layout.digitCount;
        break;
      case '.':
        if (layout.decimalPos < 0) layout.decimalPos = layout.digitCount;
        break;
      case ',':
        if (layout.digitCount > 0 && layout.decimalPos < 0) {
          if (commaPos >= 0) {
            if (commaPos == layout.digitCount) {
              ++commaCount;
              break;
            }
            layout.grouped = true;
          }
          commaPos = layout.digitCount;
          commaCount = 1;
        }
        break;
      case '%':
        layout.scaleAdjust += 2;
        break;
      case '\'':
      case '"':
        at = SkipQuoted(pattern, at, c);
        break;
      case '\\':
        at = SkipEscaped(pattern, at);
        break;
      case 'E':
      case 'e':
        if (StartsExponent(pattern, at)) {
          while (++at < pattern.size() && pattern[at] == '0') {
          }
          layout.scientific = true;
        }
        break;
      default:
        break;
    }
  }
  if (layout.decimalPos < 0) layout.decimalPos = layout.digitCount;
  // Commas right before the decimal point divide by a thousand each; anywhere else they ask for grouping.
  if (commaPos >= 0) {
    if (commaPos == layout.decimalPos) {
      layout.scaleAdjust -= commaCount * kGroupSize;
    } else {
      layout.grouped = true;
    }
  }
  return layout;
}

// Writes the digits of one section; the state follows the runtime's single left-to-right pass, in which
// `position` counts the integer places still to come (zero and below are fraction places).
class SectionWriter {
 public:
  SectionWriter(const DecimalDigits& number, const SectionLayout& layout, const NumberSymbols& symbols)
      : number_(number), layout_(layout), symbols_(symbols) {
    firstZero_ = layout.firstZero < layout.decimalPos ? layout.decimalPos - layout.firstZero : 0;
    lastZero_ = layout.lastZero > layout.decimalPos ? layout.decimalPos - layout.lastZero : 0;
    if (layout.scientific) {
      position_ = layout.decimalPos;
    } else {
      position_ = std::max(number.scale, layout.decimalPos);
      surplus_ = number.scale - layout.decimalPos;
    }
    const int integerPlaces = std::max(firstZero_, position_ + std::min(surplus_, 0));
    separate_ = layout.grouped && !symbols.groupSeparator.empty() && integerPlaces >= symbols.minimumGroupedDigits;
  }

  void Write(std::string_view pattern, size_t at, std::string& out) {
    while (at < pattern.size() && pattern[at] != ';') {
      if (IsPerMilleAt(pattern, at)) {
        out += symbols_.perMilleSymbol;
        at += kPerMille.size();
        continue;
      }
      const char c = pattern[at++];
      if (surplus_ > 0 && (c == '#' || c == '0' || c == '.')) WriteSurplus(out);
      at = WriteOne(pattern, at, c, out);
    }
  }

 private:
  // The number has more integer digits than the pattern has places: they all go at the first placeholder.
  void WriteSurplus(std::string& out) {
    for (; surplus_ > 0; --surplus_) {
      WriteDigit(NextDigit(), out);
      --position_;
    }
  }

  char NextDigit() { return number_.At(cursor_) != '\0' ? number_.digits[cursor_++] : '0'; }

  void WriteDigit(char digit, std::string& out) const {
    out += digit;
    const bool groupEnds = position_ > 1 && (position_ - 1) % kGroupSize == 0;
    if (separate_ && groupEnds) out += symbols_.groupSeparator;
  }

  size_t WriteOne(std::string_view pattern, size_t at, char c, std::string& out) {
    switch (c) {
      case '#':
      case '0':
        WritePlaceholder(out);
        return at;
      case '.':
        WriteDecimalPoint(out);
        return at;
      case '%':
        out += symbols_.percentSymbol;
        return at;
      case ',':
        return at;
      case '\'':
      case '"':
        return WriteQuoted(pattern, at, c, out);
      case '\\':
        if (at < pattern.size()) out += pattern[at++];
        return at;
      case 'E':
      case 'e':
        return WriteExponent(pattern, at, c, out);
      default:
        out += c;
        return at;
    }
  }

  void WritePlaceholder(std::string& out) {
    char digit = '\0';
    if (surplus_ < 0) {
      ++surplus_;
      digit = position_ <= firstZero_ ? '0' : '\0';
    } else if (number_.At(cursor_) != '\0') {
      digit = number_.digits[cursor_++];
    } else {
      digit = position_ > lastZero_ ? '0' : '\0';
    }
    if (digit != '\0') WriteDigit(digit, out);
    --position_;
  }

  void WriteDecimalPoint(std::string& out) {
    if (position_ != 0 || decimalWritten_) return;
    if (lastZero_ < 0 || (layout_.decimalPos < layout_.digitCount && number_.At(cursor_) != '\0')) {
      out += symbols_.decimalSeparator;
      decimalWritten_ = true;
    }
  }

  static size_t WriteQuoted(std::string_view pattern, size_t at, char quote, std::string& out) {
    while (at < pattern.size() && pattern[at] != quote) out += pattern[at++];
    return at < pattern.size() ? at + 1 : at;
  }

  size_t WriteExponent(std::string_view pattern, size_t at, char letter, std::string& out) {
    if (!layout_.scientific || exponentWritten_) return WriteExponentLiteral(pattern, at, letter, out);
    if (!StartsExponent(pattern, at)) {
      out += letter;
      return at;
    }
    bool forceSign = false;
    int digits = 0;
    if (pattern[at] == '0') {
      ++digits;
    } else if (pattern[at] == '+') {
      forceSign = true;
    }
    while (++at < pattern.size() && pattern[at] == '0') ++digits;
    digits = std::min(digits, kMaxExponentDigits);
    const int exponent = number_.Zero() ? 0 : number_.scale - layout_.decimalPos;
    out += letter;
    if (exponent < 0) {
      out += symbols_.negativeSign;
    } else if (forceSign) {
      out += symbols_.positiveSign;
    }
    AppendPaddedDigits(out, exponent < 0 ? -exponent : exponent, digits);
    exponentWritten_ = true;
    return at;
  }

  // After the exponent (or in a section without one), an E and what follows it are text.
  static size_t WriteExponentLiteral(std::string_view pattern, size_t at, char letter, std::string& out) {
    out += letter;
    if (at < pattern.size() && (pattern[at] == '+' || pattern[at] == '-')) out += pattern[at++];
    while (at < pattern.size() && pattern[at] == '0') out += pattern[at++];
    return at;
  }

  const DecimalDigits& number_;
  const SectionLayout& layout_;
  const NumberSymbols& symbols_;
  int firstZero_ = 0;
  int lastZero_ = 0;
  int position_ = 0;
  int surplus_ = 0;
  bool separate_ = false;
  size_t cursor_ = 0;
  bool decimalWritten_ = false;
  bool exponentWritten_ = false;
};

}  // namespace

std::string FormatCustomNumber(DecimalDigits number, std::string_view pattern, const NumberSymbols& symbols) {
  size_t section = FindSection(pattern, number.Zero() ? 2 : number.negative ? 1 : 0);
  SectionLayout layout;
  while (true) {
    layout = ReadLayout(pattern, section);
    if (number.Zero()) {
      number.scale = 0;
      break;
    }
    number.scale += layout.scaleAdjust;
    number.RoundTo(layout.scientific ? layout.digitCount
                                     : number.scale + layout.digitCount - layout.decimalPos);
    // A number that rounds to zero takes the zero section, when the pattern has one.
    if (!number.Zero()) break;
    const size_t zeroSection = FindSection(pattern, 2);
    if (zeroSection == section) break;
    section = zeroSection;
  }
  std::string out;
  // An explicit negative section writes its own sign, if any.
  if (number.negative && section == 0) out += symbols.negativeSign;
  SectionWriter(number, layout, symbols).Write(pattern, section, out);
  return out;
}

}  // namespace Kelvox::Platform
