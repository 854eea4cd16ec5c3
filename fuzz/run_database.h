#pragma once

// One "gt7.db" for a whole run of a target that stores each input and then deletes what it
// stored: made at start-up in a temporary data directory (on tmpfs when scripts/fuzz.sh
// runs it), with the log discarded.

#include <cstdlib>
#include <optional>

#include "fuzz_data_dir.h"
#include "log/log.h"
#include "storage/db/session_database.h"

namespace varnell_fuzz {

class RunDatabase {
 public:
  // For LLVMFuzzerInitialize.
  void open() {
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    auto opened = varnell_core::storage::db::open_database_in(dir_.path());
    if (!opened) std::abort();
    db_.emplace(std::move(opened).value());
    // Nothing of it must survive a crash: the run is thrown away.
    if (!db_->execute_batch("PRAGMA synchronous=OFF")) std::abort();
  }
  varnell_core::storage::db::SessionDatabase& operator*() { return *db_; }
  varnell_core::storage::db::SessionDatabase* operator->() { return &*db_; }

 private:
  FreshDataDir dir_;  // removed after the connection closes (members go in reverse order)
  std::optional<varnell_core::storage::db::SessionDatabase> db_;
};

}  // namespace varnell_fuzz
