#pragma once
// A shared library loaded by name at run time (dlopen), and its symbols by name (dlsym).
// The handle stays loaded for the life of the object.

#include <string>

namespace Kelvox::Platform {

class SharedLibrary {
 public:
  // Loads `name` from the running program's own folder when it is there, else through the dynamic loader's
  // search. (The folder is tried by path because a sanitizer's dlopen interceptor hides the program's RUNPATH.)
  // A failure is Error(Io) with the loader's own text.
  explicit SharedLibrary(const std::string& name);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of `symbol`; a missing one is Error(Io) with the loader's text.
  void* Resolve(const std::string& symbol) const;

  template <class Function>
  Function* ResolveFunction(const std::string& symbol) const {
    return reinterpret_cast<Function*>(Resolve(symbol));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace Kelvox::Platform
