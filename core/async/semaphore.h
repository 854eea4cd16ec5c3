#pragma once

// A counting semaphore whose permits are handed out without waiting: `try_acquire` gives a
// permit while one is free, and the permit gives itself back when it is dropped (whichever
// thread or task holds it last). Any thread; no lock.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace varnell_core::async {

class CountingSemaphore;

// One permit; returned to its semaphore when dropped.
class Permit {
 public:
  Permit(Permit&& other) noexcept : owner_(std::move(other.owner_)) {}
  Permit& operator=(Permit&&) = delete;
  ~Permit();

 private:
  friend class CountingSemaphore;
  explicit Permit(std::shared_ptr<CountingSemaphore> owner) : owner_(std::move(owner)) {}
  std::shared_ptr<CountingSemaphore> owner_;
};

class CountingSemaphore : public std::enable_shared_from_this<CountingSemaphore> {
 public:
  static std::shared_ptr<CountingSemaphore> create(std::size_t permits) {
    return std::shared_ptr<CountingSemaphore>(new CountingSemaphore(permits));
  }

  // A permit, or none while all are held.
  std::optional<Permit> try_acquire() {
    std::size_t free = available_.load();
    while (free > 0)
      if (available_.compare_exchange_weak(free, free - 1)) return Permit(shared_from_this());
    return std::nullopt;
  }

  std::size_t available() const { return available_.load(); }

 private:
  friend class Permit;
  explicit CountingSemaphore(std::size_t permits) : available_(permits) {}
  std::atomic<std::size_t> available_;
};

inline Permit::~Permit() {
  if (owner_) owner_->available_.fetch_add(1);
}

}  // namespace varnell_core::async
