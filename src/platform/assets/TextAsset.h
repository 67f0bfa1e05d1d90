/*
 * Holds a byte string given at construction and shows it as bytes or as characters; both are views
 * into the asset, so they must not outlive it.
 */
#pragma once
// Text or raw bytes, kept exactly as stored.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class TextAsset : public Asset {
 public:
  static constexpr std::string_view kTag = "text";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  explicit TextAsset(std::string bytes) : bytes_(std::move(bytes)) {}
  std::span<const uint8_t> Data() const { return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()}; }
  std::string_view Text() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace Kelvox::Platform
