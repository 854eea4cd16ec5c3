/*
 * Holds one atomic counter; a thread that reads a raised count also sees what the marking thread
 * wrote before.
 */
#include "storage/db/database_replaced.h"

#include <atomic>

namespace varnell_core::storage::db {

namespace {
std::atomic<std::uint64_t> replaced{0};
}  // namespace

void mark_database_replaced() { replaced.fetch_add(1, std::memory_order_acq_rel); }

std::uint64_t database_replaced_count() { return replaced.load(std::memory_order_acquire); }

}  // namespace varnell_core::storage::db
