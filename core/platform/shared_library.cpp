/*
 * Wraps dlopen and dlsym, turning a failed load into an error text.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <string>

namespace varnell_core::platform {

Result<SharedLibrary> SharedLibrary::open(const char* soname) {
  // RTLD_NOW binds every undefined function at once, so a missing one fails here and not at its
  // first call.
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return fail(why != nullptr ? std::string(why) : std::string(soname) + ": cannot be loaded");
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace varnell_core::platform
