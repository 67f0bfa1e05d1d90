/*
 * Writes each transcript line to stdout by its length, as a string_view may lack a terminator.
 */
#include "Transcript.h"

#include <cstdio>

namespace Kelvox::Client {

void Transcript::Say(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace Kelvox::Client
