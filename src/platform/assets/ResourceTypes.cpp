/*
 * Maps a path to an asset name and tag by its suffix, and turns the file's bytes into the blob to
 * store. Classify records the position of the matching table row as the rank, and Convert goes
 * back to that row to choose its checks, so the Kind it gets should come from Classify. Raw files
 * and JSON records keep their bytes, while PNG images and style sheets are rewritten as small JSON
 * objects.
 */
#include "platform/assets/ResourceTypes.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/assets/AssetNames.h"
#include "platform/assets/DataAssetRegistry.h"

namespace Kelvox::Platform {

namespace {

using nlohmann::json;

// Selects the path through Convert: Raw is stored unchecked, JsonObject must parse to an object,
// Scene also needs a "builder", Data takes its tag from its "type", StyleSheet is wrapped in JSON
// and Png is reduced to its size.
enum class Form { Raw, JsonObject, Scene, Data, StyleSheet, Png };

struct Extension {
  std::string_view suffix;
  std::string_view tag;
  Form form;
};

// Compound extensions come before the plain ones they end with.
constexpr std::array kExtensions{
    Extension{".texture.json", "texture", Form::JsonObject},
    Extension{".font.json", "font", Form::JsonObject},
    Extension{".audio.json", "audio", Form::JsonObject},
    Extension{".scene.json", "scene", Form::Scene},
    Extension{".template.json", "template", Form::JsonObject},
    Extension{".animator.json", "animator", Form::JsonObject},
    Extension{".clip.json", "clip", Form::JsonObject},
    Extension{".mesh.json", "mesh", Form::JsonObject},
    Extension{".material.json", "material", Form::JsonObject},
    Extension{".data.json", ResourceTypes::kDataTag, Form::Data},
    Extension{".uss", "stylesheet", Form::StyleSheet},
    Extension{".tss", "stylesheet", Form::StyleSheet},
    Extension{".png", "texture", Form::Png},
    Extension{".json", "text", Form::Raw},
    Extension{".txt", "text", Form::Raw},
    Extension{".bytes", "text", Form::Raw},
    Extension{".csv", "text", Form::Raw},
    Extension{".xml", "text", Form::Raw},
};

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make 24 bytes.
constexpr size_t kPngSizeEnd = 24;

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The text must be longer than the suffix, which also keeps the subtraction from wrapping.
  return text.size() > suffix.size() &&
         AssetNames::EqualsIgnoreAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

uint32_t BigEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // The cast keeps bytes above 0x7f from being sign-extended where char is signed. The bytes 0, 0,
  // 1, 0 give 256.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::optional<json> PngSize(std::string_view bytes) {
  // Must come first, as the reads below do not check their own bounds.
  if (bytes.size() < kPngSizeEnd) return std::nullopt;
  for (size_t i = 0; i < kPngSignature.size(); ++i) {
    if (static_cast<uint8_t>(bytes[i]) != kPngSignature[i]) return std::nullopt;
  }
  if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return json{{"width", BigEndian32(bytes, 16)}, {"height", BigEndian32(bytes, 20)}};
}

}  // namespace

std::optional<ResourceTypes::Kind> ResourceTypes::Classify(std::string_view relativePath) {
  for (size_t rank = 0; rank < kExtensions.size(); ++rank) {
    const Extension& extension = kExtensions[rank];
    // The first match wins: "hero.texture.json" also ends in ".json", but becomes the texture
    // "hero" because that row comes earlier.
    if (!EndsWithIgnoringCase(relativePath, extension.suffix)) continue;
    const std::string_view name = relativePath.substr(0, relativePath.size() - extension.suffix.size());
    // A file with nothing before its suffix is no asset, and later rows are not tried:
    // "ui/.scene.json" does not become a text named "ui/.scene".
    if (name.empty() || name.back() == '/') return std::nullopt;
    return Kind{std::string(name), std::string(extension.tag), rank};
  }
  return std::nullopt;
}

std::optional<ResourceTypes::Blob> ResourceTypes::Convert(const Kind& kind, std::string bytes, std::string& problem) {
  const Form form = kExtensions.at(kind.rank).form;
  if (form == Form::Raw) return Blob{kind.tag, std::move(bytes)};
  if (form == Form::Png) {
    // Only the width and height are stored; the pixels are dropped.
    const auto size = PngSize(bytes);
    if (!size) problem = "it is not a PNG image";
    return size ? std::optional<Blob>(Blob{kind.tag, size->dump()}) : std::nullopt;
  }
  if (form == Form::StyleSheet) {
    try {
      // Building the object accepts any bytes; it is dump that throws on invalid UTF-8.
      return Blob{kind.tag, json{{"source", std::move(bytes)}}.dump()};
    } catch (const json::exception&) {
      problem = "it is not UTF-8 text";
      return std::nullopt;
    }
  }
  // With exceptions off, a syntax error comes back as a discarded value.
  const json record = json::parse(bytes, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    problem = "it is not a JSON object";
    return std::nullopt;
  }
  if (form == Form::Scene && !record.contains("builder")) {
    problem = "a scene must name its \"builder\"";
    return std::nullopt;
  }
  if (form == Form::Data) {
    const auto type = record.find("type");
    if (type == record.end() || !type->is_string() || type->get<std::string>().empty()) {
      problem = "a data file must name its \"type\"";
      return std::nullopt;
    }
    // The record holds its own copies, so the bytes can be moved out and are stored as written,
    // not as re-serialised JSON.
    return Blob{std::string(DataAssetRegistry::kTagPrefix) + type->get<std::string>(), std::move(bytes)};
  }
  return Blob{kind.tag, std::move(bytes)};
}

}  // namespace Kelvox::Platform
