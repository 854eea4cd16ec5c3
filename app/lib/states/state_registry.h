#pragma once

// The application's managed states, one per type, held by the desktop's `Application`:
// registered once while the program starts (the setup hook, the device plugin) and looked up by
// any thread afterwards. A type that is already managed keeps its first state. Header only and
// without the toolkit, so that modules that register a state need no window toolkit.

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace varnell_app::lib::states {

class StateRegistry {
 public:
  // Registers `value` unless a state of type T is managed already; answers the managed one.
  template <class T>
  std::shared_ptr<T> manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, added] = states_.try_emplace(std::type_index(typeid(T)), std::move(value));
    return std::static_pointer_cast<T>(it->second);
  }

  // The managed state of type T, or none.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    const auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace varnell_app::lib::states
