#pragma once
// Replays a fuzz target's saved corpus (fuzz/corpus/<target>/) through the target's own check, as a test.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Kelvox::Testing {

// One gtest failure for each saved input whose check reports a broken property, and one for an empty corpus.
void ReplayCorpus(std::string_view target,
                  const std::function<std::optional<std::string>(std::span<const uint8_t>)>& check);

}  // namespace Kelvox::Testing
