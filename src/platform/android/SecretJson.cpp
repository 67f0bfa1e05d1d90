/*
 * Parses JSON text into a tree of SecretJson values, and writes such text piece by piece. The
 * parser descends recursively over one view with a single position that its steps move forward;
 * malformed input throws InvalidData, so no partial tree comes out. The writer does not check the
 * structure: it keeps one flag per open container and another for a key just written, from which
 * BeforeValue decides where commas go, so its calls must come in document order.
 */
#include "platform/android/SecretJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

// High surrogates run from D800 to DBFF and low ones from DC00 to DFFF; each constant is the first
// value of a range or the first one past it.
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kPastSurrogates = 0xE000;
constexpr char kHex[] = "0123456789abcdef";

Error Bad(std::string_view what) { return Error(ErrorKind::InvalidData, fmt::format("Bad JSON: {}.", what)); }

// Needs a code point that is no surrogate and at most 10FFFF, which CodePoint ensures. For
// example, 20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(SecretBuilder& out, char32_t c) {
  if (c < 0x80) {
    out.Append(static_cast<char>(c));
  } else if (c < 0x800) {
    out.Append(static_cast<char>(0xC0 | (c >> 6)));
    out.Append(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.Append(static_cast<char>(0xE0 | (c >> 12)));
    out.Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.Append(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.Append(static_cast<char>(0xF0 | (c >> 18)));
    out.Append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.Append(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character after a backslash and the one it stands for. The "u" escape is not in the table
// because String has to read its digits too.
struct Escape {
  char written = 0;
  char meant = 0;
};
constexpr std::array<Escape, 8> kEscapes{{{'"', '"'},
                                          {'\\', '\\'},
                                          {'/', '/'},
                                          {'b', '\b'},
                                          {'f', '\f'},
                                          {'n', '\n'},
                                          {'r', '\r'},
                                          {'t', '\t'}}};

char Unescaped(char c) {
  const auto* found = std::ranges::find(kEscapes, c, &Escape::written);
  if (found == kEscapes.end()) throw Bad("unknown escape");
  return found->meant;
}

}  // namespace

// Fills SecretJson's private fields as its friend. It only views the text, which must outlive the
// parser.
class SecretJsonParser {
 public:
  explicit SecretJsonParser(std::string_view text) : text_(text) {}

  SecretJson Document() {
    SecretJson value = Value(0);
    SkipSpace();
    if (at_ != text_.size()) throw Bad("text after the value");
    return value;
  }

 private:
  SecretJson Value(int depth) {
    // The outermost value has depth 0, so 33 nested arrays pass if the innermost is empty, and one
    // more level throws. The limit bounds the recursion and with it the stack use.
    if (depth > SecretJson::kMaxDepth) throw Bad("nested too deeply");
    SkipSpace();
    if (at_ >= text_.size()) throw Bad("a value is missing");
    const char c = text_[at_];
    if (c == '{') return Object(depth);
    if (c == '[') return Array(depth);
    if (c == '"') return StringValue();
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    return Literal();
  }

  SecretJson Object(int depth) {
    SecretJson value;
    value.kind_ = SecretJson::Kind::Object;
    ++at_;
    if (Consume('}')) return value;
    do {
      // String expects its quote at the current position and skips no space itself. After a comma
      // a name must follow, so {"a":1,} throws there.
      SkipSpace();
      const SecretBytes name = String();
      if (!Consume(':')) throw Bad("':' expected");
      value.members_.emplace_back(std::string(name.View()), Value(depth + 1));
    } while (Consume(','));
    if (!Consume('}')) throw Bad("'}' expected");
    return value;
  }

  SecretJson Array(int depth) {
    SecretJson value;
    value.kind_ = SecretJson::Kind::Array;
    ++at_;
    if (Consume(']')) return value;
    do {
      // In [1,] the closing bracket is taken for the start of a value, and Literal refuses it.
      value.items_.push_back(Value(depth + 1));
    } while (Consume(','));
    if (!Consume(']')) throw Bad("']' expected");
    return value;
  }

  SecretJson StringValue() {
    SecretJson value;
    value.kind_ = SecretJson::Kind::String;
    value.text_ = String();
    return value;
  }

  // The decoded text is never longer than the quoted one, so one buffer of that size never grows.
  SecretBytes String() {
    if (at_ >= text_.size() || text_[at_] != '"') throw Bad("'\"' expected");
    ++at_;
    SecretBuilder out(text_.size() - at_);
    for (;;) {
      if (at_ >= text_.size()) throw Bad("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out.Take();
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) throw Bad("control character in a string");
      if (c != '\\') {
        out.Append(c);
        continue;
      }
      if (at_ >= text_.size()) throw Bad("unterminated escape");
      const char escape = text_[at_++];
      if (escape == 'u') {
        AppendUtf8(out, CodePoint());
      } else {
        out.Append(Unescaped(escape));
      }
    }
  }

  char32_t CodePoint() {
    const char32_t first = Hex4();
    if (first < kFirstSurrogate || first >= kPastSurrogates) return first;
    if (first >= kFirstLowSurrogate) throw Bad("lone low surrogate");
    if (text_.substr(at_, 2) != "\\u") throw Bad("lone high surrogate");
    at_ += 2;
    const char32_t second = Hex4();
    if (second < kFirstLowSurrogate || second >= kPastSurrogates) throw Bad("bad surrogate pair");
    return 0x10000 + ((first - kFirstSurrogate) << 10) + (second - kFirstLowSurrogate);
  }

  char32_t Hex4() {
    if (text_.size() - at_ < 4) throw Bad("short \\u escape");
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    // from_chars stops at the first character that is no hex digit, so "12g4" succeeds with 12;
    // only the end pointer shows that digits were missing.
    if (error != std::errc{} || end != text_.data() + at_ + 4) throw Bad("bad \\u escape");
    at_ += 4;
    return value;
  }

  SecretJson Number() {
    const size_t start = at_;
    if (text_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // "0" and "-0" pass; a lone "-" and "01" do not.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) throw Bad("malformed number");
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      throw Bad("only integers are expected");
    }
    SecretJson value;
    value.kind_ = SecretJson::Kind::Integer;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, value.integer_);
    // The digits are already checked, so what fails here is a number outside the int64_t range.
    if (error != std::errc{} || end != text_.data() + at_) throw Bad("integer out of range");
    return value;
  }

  SecretJson Literal() {
    SecretJson value;
    const bool isTrue = Word("true");
    if (isTrue || Word("false")) {
      value.kind_ = SecretJson::Kind::Boolean;
      value.boolean_ = isTrue;
      return value;
    }
    if (Word("null")) return value;
    throw Bad("unexpected character");
  }

  // Leaves the position alone on a mismatch, so that words can be tried in turn. Letters straight
  // after a match, as in "truex", are refused by the caller, which next expects a comma, a closing
  // bracket or the end.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Space is skipped even when the character does not match, so a caller can test for one
  // character and then another.
  bool Consume(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

SecretJson SecretJson::Parse(std::span<const uint8_t> text) {
  return SecretJsonParser({reinterpret_cast<const char*>(text.data()), text.size()}).Document();
}

bool SecretJson::Boolean() const {
  if (kind_ != Kind::Boolean) throw Bad("a boolean was expected");
  return boolean_;
}

int64_t SecretJson::Integer() const {
  if (kind_ != Kind::Integer) throw Bad("an integer was expected");
  return integer_;
}

std::string_view SecretJson::Text() const {
  if (kind_ != Kind::String) throw Bad("a string was expected");
  return text_.View();
}

std::span<const SecretJson> SecretJson::Items() const {
  if (kind_ != Kind::Array) throw Bad("an array was expected");
  return items_;
}

// The pointer leads into this object's own members, so it must not be used after the object is
// gone.
const SecretJson* SecretJson::Find(std::string_view member) const {
  if (kind_ != Kind::Object) throw Bad("an object was expected");
  // A name given twice means its last value, as other JSON readers take it.
  const auto named = std::find_if(members_.rbegin(), members_.rend(), [&](const auto& pair) { return pair.first == member; });
  return named == members_.rend() ? nullptr : &named->second;
}

const SecretJson& SecretJson::At(std::string_view member) const {
  const SecretJson* value = Find(member);
  if (value == nullptr) throw Bad(fmt::format("member \"{}\" is missing", member));
  return *value;
}

// Runs before each key, value and opening bracket. In {"a":1,"b":2} the first key finds the
// object's flag false and sets it, the 1 only clears afterKey_, and the second key finds the flag
// true and writes the comma. A value outside any container needs no comma.
void SecretJsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasElement_.empty()) {
    if (hasElement_.back()) out_.Append(',');
    hasElement_.back() = true;
  }
}

void SecretJsonWriter::BeginObject() {
  BeforeValue();
  out_.Append('{');
  hasElement_.push_back(false);
}

// Needs a matching BeginObject, since popping an empty vector is undefined. The outer container's
// flag was set when this object began, so the next sibling gets its comma.
void SecretJsonWriter::EndObject() {
  out_.Append('}');
  hasElement_.pop_back();
}

void SecretJsonWriter::BeginArray() {
  BeforeValue();
  out_.Append('[');
  hasElement_.push_back(false);
}

void SecretJsonWriter::EndArray() {
  out_.Append(']');
  hasElement_.pop_back();
}

void SecretJsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quoted(name);
  out_.Append(':');
  afterKey_ = true;
}

void SecretJsonWriter::String(std::string_view value) {
  BeforeValue();
  Quoted(value);
}

void SecretJsonWriter::Integer(int64_t value) {
  BeforeValue();
  // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of room
  // and its error is not checked.
  char digits[24];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out_.Append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void SecretJsonWriter::Boolean(bool value) {
  BeforeValue();
  out_.Append(value ? std::string_view("true") : std::string_view("false"));
}

void SecretJsonWriter::Quoted(std::string_view text) {
  out_.Append('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out_.Append('\\');
      out_.Append(c);
    } else if (byte < 0x20) {
      out_.Append("\\u00");
      out_.Append(kHex[byte >> 4]);
      out_.Append(kHex[byte & 0xF]);
    } else {
      out_.Append(c);
    }
  }
  out_.Append('"');
}

}  // namespace Kelvox::Platform
