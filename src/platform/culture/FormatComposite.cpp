/*
 * Expands a composite format in one left-to-right pass. Plain characters are copied to the output,
 * while an opening brace hands control to the item parser, whose result is rendered and padded
 * before the scan goes on. Parser and main loop share one cursor, so each step must leave it just
 * past what it consumed. A malformed item throws out of the whole call and the text built so far
 * is lost. The format and arguments are only viewed, so they must stay alive until the call
 * returns.
 */
#include "platform/culture/FormatComposite.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Error.h"
#include "platform/text/Utf16.h"

namespace Kelvox::Platform {

namespace {

constexpr int kMaxIndex = 1'000'000;

[[noreturn]] void ThrowFormat(std::string_view what) { throw Error(ErrorKind::Format, std::string(what)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Item {
  size_t index = 0;
  int alignment = 0;  // positive pads on the left, negative on the right
  std::string_view itemFormat{};
};

class CompositeScanner {
 public:
  CompositeScanner(const Culture& culture, std::string_view format, std::span<const FormatArg> args)
      : culture_(culture), format_(format), args_(args) {}

  std::string Run() {
    while (at_ < format_.size()) {
      const char c = format_[at_++];
      // The cursor is already past the brace here, so Escaped looks at the next character: "{{0}}"
      // gives the text "{0}" and reads no item.
      if (c == '{' && !Escaped('{')) {
        AppendItem(ReadItem());
      } else if (c == '}' && !Escaped('}')) {
        ThrowFormat("The format has a '}' without its '{'.");
      } else {
        out_ += c;
      }
    }
    return std::move(out_);
  }

 private:
  // A doubled brace stands for one.
  bool Escaped(char brace) {
    if (at_ >= format_.size() || format_[at_] != brace) return false;
    ++at_;
    return true;
  }

  char Peek() const {
    if (at_ >= format_.size()) ThrowFormat("The format ends inside an item.");
    return format_[at_];
  }

  int ReadNumber(int limit) {
    if (!IsDigit(Peek())) ThrowFormat("A format item needs a number here.");
    int value = 0;
    while (IsDigit(Peek())) {
      value = value * 10 + (format_[at_++] - '0');
      // Checked after each digit, so the value is below the limit before the next multiplication
      // and cannot overflow an int. The limit itself is refused, hence the + 1 for alignments:
      // 1000 passes and 1001 throws.
      if (value >= limit) ThrowFormat("A format item's number is too large.");
    }
    return value;
  }

  void SkipSpaces() {
    while (Peek() == ' ') ++at_;
  }

  Item ReadItem() {
    Item item;
    item.index = static_cast<size_t>(ReadNumber(kMaxIndex));
    SkipSpaces();
    if (Peek() == ',') {
      ++at_;
      SkipSpaces();
      const bool left = Peek() == '-';
      if (left) ++at_;
      const int width = ReadNumber(kMaxFormatAlignment + 1);
      item.alignment = left ? -width : width;
      SkipSpaces();
    }
    if (Peek() == ':') {
      const size_t start = ++at_;
      while (Peek() != '}') {
        if (format_[at_] == '{') ThrowFormat("A format item's format holds a '{'.");
        ++at_;
      }
      item.itemFormat = format_.substr(start, at_ - start);
    }
    if (Peek() != '}') ThrowFormat("A format item is not closed.");
    ++at_;
    // Checked after the closing brace, so a malformed item is reported as such even when its index
    // is also out of range. Render relies on this check when it indexes args_.
    if (item.index >= args_.size()) ThrowFormat("A format item names an argument that is not there.");
    return item;
  }

  std::string Render(const Item& item) const {
    return std::visit(
        [&](const auto& value) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            return value;
          } else {
            return culture_.Number(value, item.itemFormat);
          }
        },
        args_[item.index].Get());
  }

  void AppendItem(const Item& item) {
    const std::string text = Render(item);
    const size_t width = static_cast<size_t>(item.alignment < 0 ? -item.alignment : item.alignment);
    // The width counts UTF-16 units, not UTF-8 bytes: a two-byte "é" under alignment 5 gets four
    // spaces. A text wider than the alignment is kept whole.
    const size_t units = Text::Utf16Units(text);
    const size_t padding = width > units ? width - units : 0;
    if (item.alignment > 0) out_.append(padding, ' ');
    out_ += text;
    if (item.alignment < 0) out_.append(padding, ' ');
  }

  const Culture& culture_;
  std::string_view format_;
  std::span<const FormatArg> args_;
  size_t at_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatComposite(const Culture& culture, std::string_view format, std::span<const FormatArg> args) {
  return CompositeScanner(culture, format, args).Run();
}

std::string FormatComposite(const Culture& culture, std::string_view format, std::initializer_list<FormatArg> args) {
  return FormatComposite(culture, format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace Kelvox::Platform
