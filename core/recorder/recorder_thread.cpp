/*
 * Starts the recorder thread and ties its life to a RecorderHandle. The channel is split between
 * them: the receiver travels to the thread in a heap object, the sender stays in the handle.
 * Closing the sender is what lets the loop return, and the join then waits until the open file is
 * finished.
 */
#include "recorder/recorder_thread.h"

#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "util/os_error.h"

namespace varnell_core::recorder {

namespace {

constexpr std::size_t kStackBytes = 2u << 20;
// Linux allows 15 characters plus the terminator and refuses a longer name; this one has 12.
constexpr const char* kThreadName = "gt7-recorder";

// What the new thread owns.
struct RecorderStart {
  RecorderReceiver receiver;
  MessageProbe probe = nullptr;
};

void* run_recorder(void* argument) {
  std::unique_ptr<RecorderStart> start(static_cast<RecorderStart*>(argument));
  pthread_setname_np(pthread_self(), kThreadName);
  recorder_loop(start->receiver, start->probe);  // catches at its edge
  return nullptr;
}

}  // namespace

RecorderHandle::RecorderHandle(RecorderSender sender, pthread_t thread)
    : sender_(std::move(sender)), thread_(thread), joinable_(true) {}

RecorderHandle::RecorderHandle(RecorderHandle&& other) noexcept
    : sender_(std::move(other.sender_)),
      thread_(other.thread_),
      joinable_(std::exchange(other.joinable_, false)),
      active_path_(std::move(other.active_path_)) {}

RecorderHandle& RecorderHandle::operator=(RecorderHandle&& other) noexcept {
  if (this != &other) {
    // The thread held so far must be joined before its id is overwritten, as nothing could join it
    // afterwards.
    close_and_join();
    sender_ = std::move(other.sender_);
    thread_ = other.thread_;
    joinable_ = std::exchange(other.joinable_, false);
    active_path_ = std::move(other.active_path_);
  }
  return *this;
}

RecorderHandle::~RecorderHandle() { close_and_join(); }

void RecorderHandle::close_and_join() {
  // Close before joining: an idle loop sits in receive until the sender is gone, so the other
  // order would wait forever.
  sender_.close();
  if (joinable_) pthread_join(thread_, nullptr);
  joinable_ = false;
}

Result<RecorderHandle> spawn_recorder_thread() {
  return spawn_recorder_thread_with(pthread_create);
}

Result<RecorderHandle> spawn_recorder_thread_with(int (*create)(pthread_t*, const pthread_attr_t*,
                                                                void* (*)(void*), void*),
                                                  MessageProbe probe) {
  auto [sender, receiver] = util::make_channel<RecorderMsg>();
  auto owned = std::make_unique<RecorderStart>(RecorderStart{std::move(receiver), probe});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread{};
  // The pointer is only lent here, so if creation fails, the unique_ptr still frees the start
  // object and its receiver.
  const int error = create(&thread, &attributes, run_recorder, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail("spawn recorder thread: " + util::os_message(error));
  owned.release();  // the thread owns it now
  return RecorderHandle(std::move(sender), thread);
}

}  // namespace varnell_core::recorder
