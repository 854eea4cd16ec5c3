#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "games/source/game_source.h"
#include "platform/shared_memory.h"

// Named in-memory mappings for the sources' tests: the test keeps each view and rewrites
// its bytes (or stages torn copies through its hook) while the source holds a handle.
namespace varnell_test {

using varnell_core::platform::InMemoryView;

class MemoryMaps {
 public:
  // Creates or replaces the mapping `name`.
  InMemoryView& put(const std::string& name, std::vector<std::uint8_t> bytes) {
    auto& slot = views_[name];
    slot = std::make_shared<Entry>(std::move(bytes));
    return slot->view;
  }
  void remove(const std::string& name) { views_.erase(name); }
  InMemoryView& at(const std::string& name) { return views_.at(name)->view; }
  void shrink(const std::string& name) { views_.at(name)->intact = false; }
  int opens() const { return opens_; }

  varnell_core::games::source::MapOpener opener() {
    return
        [this](std::string_view name) -> std::unique_ptr<varnell_core::platform::SharedMemoryView> {
          ++opens_;
          const auto it = views_.find(std::string(name));
          if (it == views_.end()) return nullptr;
          return std::make_unique<Handle>(it->second);
        };
  }

 private:
  struct Entry {
    explicit Entry(std::vector<std::uint8_t> bytes) : view(std::move(bytes)) {}
    InMemoryView view;
    bool intact = true;
  };
  class Handle final : public varnell_core::platform::SharedMemoryView {
   public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::uint64_t size() const override { return entry_->view.size(); }
    bool intact() override { return entry_->intact; }

   private:
    void read_range(std::uint64_t offset, std::span<std::uint8_t> out) override {
      entry_->view.copy_to(offset, out);
    }
    std::shared_ptr<Entry> entry_;
  };

  std::map<std::string, std::shared_ptr<Entry>> views_;
  int opens_ = 0;
};

}  // namespace varnell_test
