/*
 * Keeps one process-wide name table, tagged with the identity it was last asked for.
 */
#include "online/shell/PartyNameBook.h"

namespace Kelvox::Network {

namespace {

struct Book {
  std::string identity;
  std::map<uint32_t, std::string> names;
};

Book& TheBook() {
  static Book book;
  return book;
}

}  // namespace

std::map<uint32_t, std::string>& PartyNameBook::For(std::string_view identity) {
  Book& book = TheBook();
  if (book.identity != identity) {
    book.names.clear();
    book.identity = identity;
  }
  return book.names;
}

// The identity stays, so the next For with the same one gets this emptied table.
void PartyNameBook::Clear() { TheBook().names.clear(); }

const std::string& PartyNameBook::Identity() { return TheBook().identity; }

}  // namespace Kelvox::Network
