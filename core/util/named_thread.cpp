/*
 * Starts a POSIX thread, passing its name and body in one heap object. The spawner owns that
 * object until creation succeeds; from then on the new thread does, and frees it once the body has
 * returned.
 */
#include "util/named_thread.h"

#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "util/os_error.h"

namespace varnell_core::util {
namespace {

struct ThreadStart {
  // Only the pointer is kept, so the text must stay valid until the new thread has set its name.
  const char* name;
  std::function<void()> body;
};

void* run_thread(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  pthread_setname_np(pthread_self(), start->name);
  start->body();
  return nullptr;
}

}  // namespace

Result<pthread_t> spawn_named_thread(const char* name, std::size_t stack_bytes,
                                     std::function<void()> body, const char* what,
                                     ThreadCreate create) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  const int error = create(&thread, &attributes, run_thread, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(std::string(what) + ": " + util::os_message(error));
  // The thread may already have freed the object; release() only forgets the pointer.
  start.release();  // the thread owns it now
  return thread;
}

}  // namespace varnell_core::util
