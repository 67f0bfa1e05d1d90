#pragma once
// What the secret JSON fuzzer checks on one input, shared with the corpus replay test: the reader of our private
// files against nlohmann-json as a second reader, and that no string value it read is freed unwiped.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "FreedSecretWatch.h"
#include "FuzzSupport.h"
#include "platform/android/SecretJson.h"
#include "platform/core/Error.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Fuzz {

using Platform::SecretJson;

// What nlohmann-json met on its way through a text, values it later overwrote included: whether every number was
// an integer within int64, and how deep values were nested (a top-level value at depth 0).
struct JsonWalk {
  bool integersOnly = true;
  int deepest = 0;
};

// nlohmann-json's reading of the text (discarded when it refuses it) and what it met on the way.
inline nlohmann::json ParseWalking(std::span<const uint8_t> data, JsonWalk& walk) {
  const nlohmann::json::parser_callback_t callback = [&](int depth, nlohmann::json::parse_event_t event,
                                                         nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::value || event == Event::object_start || event == Event::array_start) {
      walk.deepest = std::max(walk.deepest, depth);
    }
    if (event == Event::value && (parsed.is_number_float() || (parsed.is_number_unsigned() &&
                                                               parsed.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))) {
      walk.integersOnly = false;
    }
    return true;
  };
  return nlohmann::json::parse(data.begin(), data.end(), callback, false);
}

inline bool HasByteOrderMark(std::span<const uint8_t> data) {
  return data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
}

// nlohmann-json ends its input at a NUL byte, which in JSON can stand only inside a string, escaped.
inline bool HasNul(std::span<const uint8_t> data) { return std::ranges::find(data, uint8_t{0}) != data.end(); }

// Where the two readers differ on one value, described; members are looked up by name as the table reader does.
inline Failure Disagreement(const nlohmann::json& expected, const SecretJson& ours) {
  using Kind = SecretJson::Kind;
  switch (expected.type()) {
    case nlohmann::json::value_t::null:
      if (ours.GetKind() != Kind::Null) return "a null reads as another kind";
      return std::nullopt;
    case nlohmann::json::value_t::boolean:
      if (ours.GetKind() != Kind::Boolean || ours.Boolean() != expected.get<bool>()) return "a boolean differs";
      return std::nullopt;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      if (ours.GetKind() != Kind::Integer || ours.Integer() != expected.get<int64_t>()) return "an integer differs";
      return std::nullopt;
    case nlohmann::json::value_t::string:
      if (ours.GetKind() != Kind::String || ours.Text() != expected.get_ref<const std::string&>()) {
        return "a string differs";
      }
      return std::nullopt;
    case nlohmann::json::value_t::array: {
      if (ours.GetKind() != Kind::Array || ours.Items().size() != expected.size()) return "an array differs in length";
      for (size_t i = 0; i < expected.size(); ++i) {
        if (Failure failure = Disagreement(expected[i], ours.Items()[i])) return failure;
      }
      return std::nullopt;
    }
    case nlohmann::json::value_t::object:
      if (ours.GetKind() != Kind::Object) return "an object reads as another kind";
      for (const auto& [name, value] : expected.items()) {
        const SecretJson* member = ours.Find(name);
        if (member == nullptr) return "member \"" + name + "\" is missing";
        if (Failure failure = Disagreement(value, *member)) return "member \"" + name + "\": " + *failure;
      }
      return std::nullopt;
    default: return "nlohmann-json read a kind the secret reader has none of";
  }
}

// The string values of a document, the texts that must not be freed unwiped. Texts that also stand in memory
// the reader keeps in the clear on purpose (member names, the digits of integers) are not watched.
inline void CollectSecrets(const nlohmann::json& value, std::vector<std::string>& secrets,
                           std::vector<std::string>& clear) {
  if (value.is_string()) secrets.push_back(value.get<std::string>());
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    clear.emplace_back(reinterpret_cast<const char*>(&number), sizeof number);
  }
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      clear.push_back(name);
      CollectSecrets(member, secrets, clear);
    }
  }
  if (value.is_array()) {
    for (const auto& item : value) CollectSecrets(item, secrets, clear);
  }
}

inline std::vector<std::string> WatchedSecrets(const nlohmann::json& document) {
  std::vector<std::string> secrets;
  // The C++ runtime tags each exception it throws with its class, "GNUCC++" and a NUL, in the exception's
  // header, which is freed with it.
  std::vector<std::string> clear{std::string("GNUCC++\0", 8), std::string("\0++CCUNG", 8)};
  if (!document.is_discarded()) CollectSecrets(document, secrets, clear);
  std::erase_if(secrets, [&](const std::string& secret) {
    return std::ranges::any_of(clear, [&](const std::string& text) { return text.find(secret) != std::string::npos; });
  });
  return secrets;
}

// nullopt when the input keeps every property: what nlohmann-json reads within the secret reader's scope, the
// secret reader reads alike; well-formed UTF-8 nlohmann-json refuses, and any NUL byte, it refuses too; it fails only
// with Error(InvalidData); and none of the string values is in a block freed unwiped while it reads and drops them.
inline Failure CheckSecretJson(std::span<const uint8_t> data) {
  JsonWalk walk;
  const nlohmann::json expected = ParseWalking(data, walk);
  // The secret reader takes integers only, nests values as deep as its limit, and reads no byte order mark.
  const bool comparable = !expected.is_discarded() && !HasByteOrderMark(data) && !HasNul(data) && walk.integersOnly &&
                          walk.deepest <= SecretJson::kMaxDepth;
  const bool mustRefuse =
      HasNul(data) || (expected.is_discarded() && Platform::Text::DecodeUtf8Strict(data).has_value());
  Failure failure;
  // The error's own message is freed in the clear; a value that happens to be part of it proves nothing.
  std::string message;
  FreedSecretWatch watch(WatchedSecrets(expected));
  watch.Open();
  try {
    const SecretJson ours = SecretJson::Parse(data);
    if (mustRefuse) failure = "it accepts what is no JSON";
    if (!failure && comparable) failure = Disagreement(expected, ours);
  } catch (const Platform::Error& error) {
    message = error.what();
    if (error.Kind() != Platform::ErrorKind::InvalidData) failure = "it fails with a kind other than InvalidData";
    if (!failure && comparable) failure = "it refuses what nlohmann-json reads: " + message;
  } catch (const std::exception& error) {
    failure = std::string("unexpected exception: ") + error.what();
  }
  watch.Close();
  if (failure) return failure;
  for (const std::string& secret : watch.Unwiped()) {
    if (message.find(secret) == std::string::npos) return "a string value was freed unwiped";
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
