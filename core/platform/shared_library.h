#pragma once

#include "base/result.h"

// A system library loaded when it is first needed instead of at start-up: a program that
// never uses it does not map it and its dependencies on every start (libcurl alone brings in
// twenty more, about half of the devtools' start-up time).
namespace varnell_core::platform {

class SharedLibrary {
 public:
  // Loads `soname` with all its symbols bound now and kept to itself; the loader's error text
  // when it cannot. The library stays loaded for the rest of the process.
  static Result<SharedLibrary> open(const char* soname);

  // The address of the function `name`, stored in `function`; false when the library
  // exports no such name.
  template <class F>
  bool resolve(const char* name, F*& function) const {
    function = reinterpret_cast<F*>(symbol(name));
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* symbol(const char* name) const;

  void* handle_;
};

}  // namespace varnell_core::platform
