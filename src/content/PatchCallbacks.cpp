/*
 * Reduces caught exceptions and failed HTTP responses to the name of their error kind and logs
 * that as a warning, leaving out the error's own message.
 */
#include "content/PatchCallbacks.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/http/HttpOperation.h"

namespace Kelvox::Network {

std::string_view PatchCallbacks::KindOf(const std::exception_ptr& error) {
  try {
    // A null error throws nothing and ends as "Unknown", like an exception that neither typed
    // handler takes.
    if (error) std::rethrow_exception(error);
  } catch (const Platform::Error& own) {
    return own.TypeName();
  } catch (const std::filesystem::filesystem_error&) {
    return Platform::KindName(Platform::ErrorKind::Io);
  } catch (...) {
  }
  return "Unknown";
}

void PatchCallbacks::Warn(std::string_view what, const std::exception_ptr& error) {
  Platform::Log::Warning(fmt::format("TAMSK_PATCH {}: {}", what, KindOf(error)));
}

bool PatchCallbacks::Succeeded(const Platform::HttpResponse& response, std::string_view what) {
  if (response.succeeded) return true;
  // A failed response that carries no failure kind is logged as Io.
  Platform::Log::Warning(
      fmt::format("TAMSK_PATCH {}: {}", what, Platform::KindName(response.failure.value_or(Platform::ErrorKind::Io))));
  return false;
}

}  // namespace Kelvox::Network
