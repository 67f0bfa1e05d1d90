/*
 * Prefers a library file next to the running executable, and hands the bare name to dlopen when
 * there is none or the executable's path cannot be read. Loading and symbol lookup both clear the
 * pending dlerror text first, so that a failure reports its own message.
 */
#include "platform/native/SharedLibrary.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

std::string LastLoaderError(const std::string& fallback) {
  // dlerror clears its text as it returns it, so it is called once and the result kept.
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : fallback;
}

std::string BesideProgram(const std::string& name) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  const std::filesystem::path candidate = program.parent_path() / name;
  return std::filesystem::exists(candidate, error) ? candidate.string() : name;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& name) {
  ::dlerror();
  // RTLD_NOW makes unresolved functions fail here rather than at their first call.
  handle_ = ::dlopen(BesideProgram(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw Error(ErrorKind::Io, LastLoaderError("Could not load " + name + "."));
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedLibrary::Resolve(const std::string& symbol) const {
  ::dlerror();
  void* address = ::dlsym(handle_, symbol.c_str());
  if (address == nullptr) throw Error(ErrorKind::Io, LastLoaderError("Missing symbol " + symbol + "."));
  return address;
}

}  // namespace Kelvox::Platform
