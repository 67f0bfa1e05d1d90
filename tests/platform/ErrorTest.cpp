/*
 * Checks that an Error keeps the kind, message and optional cause it was built with, and that
 * InnermostMessage follows a chain of causes down to its last message. Causes hang on in two ways,
 * as the exception_ptr inside an Error or as the std::nested_exception that std::throw_with_nested
 * adds, and the cases mix both. Cases that need a live exception are thrown inside Capture, which
 * turns them into an exception_ptr.
 */
#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace Kelvox::Platform {
namespace {

// Gives back whatever the thrower threw, of any type, or a null pointer if it returned normally.
// std::throw_with_nested attaches the exception being handled, so those cases must run inside a
// real catch block.
std::exception_ptr Capture(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

TEST(ErrorTest, CarriesKindMessageAndName) {
  const std::vector<std::pair<ErrorKind, std::string_view>> kinds{
      {ErrorKind::Timeout, "Timeout"},         {ErrorKind::Io, "Io"},
      {ErrorKind::EndOfStream, "EndOfStream"}, {ErrorKind::InvalidData, "InvalidData"},
      {ErrorKind::InvalidOperation, "InvalidOperation"}, {ErrorKind::Argument, "Argument"},
      {ErrorKind::Cancelled, "Cancelled"},
  };
  for (const auto& [kind, name] : kinds) {
    const Error error(kind, "message");
    EXPECT_EQ(error.Kind(), kind);
    EXPECT_EQ(error.TypeName(), name);
    EXPECT_STREQ(error.what(), "message");
    EXPECT_FALSE(error.Inner());
  }
}

TEST(ErrorTest, InnermostMessageFollowsEveryKindOfCause) {
  struct Case {
    const char* name = "";
    std::exception_ptr error;
    std::string innermost;
  };
  const auto root = std::make_exception_ptr(std::runtime_error("connection reset"));
  const auto wrapped = std::make_exception_ptr(Error(ErrorKind::Io, "read failed", root));
  const std::vector<Case> cases{
      {"Alone", std::make_exception_ptr(Error(ErrorKind::Io, "alone")), "alone"},
      {"ErrorChain", std::make_exception_ptr(Error(ErrorKind::Timeout, "login failed", wrapped)), "connection reset"},
      {"NestedException", Capture([] {
         try {
           throw std::runtime_error("disk full");
         } catch (...) {
           std::throw_with_nested(std::logic_error("save failed"));
         }
       }),
       "disk full"},
      {"NestedInsideError", Capture([] {
         try {
           try {
             throw std::runtime_error("bad header");
           } catch (...) {
             std::throw_with_nested(std::runtime_error("frame rejected"));
           }
         } catch (...) {
           // The current exception is "frame rejected", which already nests "bad header", so the
           // walk has to cross from an Error's own cause to a nested exception.
           throw Error(ErrorKind::InvalidData, "session closed", std::current_exception());
         }
       }),
       "bad header"},
      {"ErrorNestedWithoutInner", Capture([] {
         try {
           throw std::runtime_error("socket gone");
         } catch (...) {
           // This Error has an empty Inner(); its cause hangs only on the nested_exception part.
           // Stopping at the empty Inner() would give "send failed".
           std::throw_with_nested(Error(ErrorKind::Io, "send failed"));
         }
       }),
       "socket gone"},
      {"NotAStdException", std::make_exception_ptr(42), "Unknown error."},
      {"None", std::exception_ptr{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InnermostMessage(c.error), c.innermost) << c.name;
}

TEST(ErrorTest, InnermostMessageOfAnExceptionObject) {
  const Error error(ErrorKind::Io, "outer", std::make_exception_ptr(std::runtime_error("inner")));
  EXPECT_EQ(InnermostMessage(error), "inner");
  EXPECT_EQ(InnermostMessage(std::runtime_error("plain")), "plain");
}

}  // namespace
}  // namespace Kelvox::Platform
