// kelvox-mkpack <folder> <pack>: writes every resource file below <folder> into the asset pack <pack>.

#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "platform/assets/FolderPacker.h"

namespace {

constexpr int kUsage = 2;
constexpr int kFailure = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: kelvox-mkpack <folder> <pack>\n");
    return kUsage;
  }
  try {
    const auto result = Kelvox::Platform::FolderPacker::Pack(argv[1], argv[2]);
    for (const auto& skipped : result.skipped) fmt::print(stderr, "skipped {}\n", skipped);
    fmt::print("packed {} entries into {}\n", result.packed, argv[2]);
    return 0;
  } catch (const std::exception& error) {
    fmt::print(stderr, "kelvox-mkpack: {}\n", error.what());
    return kFailure;
  }
}
