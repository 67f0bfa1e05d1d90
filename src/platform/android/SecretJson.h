#pragma once
// A small JSON reader and writer for our private files that hold secrets (the download job table): string values
// live in wiped memory and the text is built in wiped memory, which a general JSON library does not promise.
// Numbers are integers only: these files are written by us.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/SecretBytes.h"
#include "platform/http/SecretBuilder.h"

namespace Kelvox::Platform {

class SecretJson {
 public:
  enum class Kind { Null, Boolean, Integer, String, Array, Object };
  static constexpr int kMaxDepth = 32;

  // Error(InvalidData) for anything but one well-formed JSON value (fractions and exponents included).
  static SecretJson Parse(std::span<const uint8_t> text);

  Kind GetKind() const { return kind_; }
  // Typed reads: Error(InvalidData) when the value is of another kind.
  bool Boolean() const;
  int64_t Integer() const;
  std::string_view Text() const;
  std::span<const SecretJson> Items() const;
  // The member's value (the last one when the name repeats); null when absent. Error(InvalidData) when this is
  // not an object.
  const SecretJson* Find(std::string_view member) const;
  // The member's value; Error(InvalidData) when absent.
  const SecretJson& At(std::string_view member) const;

 private:
  friend class SecretJsonParser;
  Kind kind_ = Kind::Null;
  bool boolean_ = false;
  int64_t integer_ = 0;
  SecretBytes text_;
  std::vector<SecretJson> items_;
  // Member names are our own field names, never secrets.
  std::vector<std::pair<std::string, SecretJson>> members_;
};

// Compact JSON text in wiped memory. The caller keeps the structure balanced: Key before each member value.
class SecretJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);
  void String(std::string_view value);
  void Integer(int64_t value);
  void Boolean(bool value);
  std::span<const uint8_t> Bytes() const { return out_.Bytes(); }

 private:
  void BeforeValue();
  void Quoted(std::string_view text);
  SecretBuilder out_;
  std::vector<bool> hasElement_;
  bool afterKey_ = false;
};

}  // namespace Kelvox::Platform
