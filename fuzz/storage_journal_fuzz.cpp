// Any bytes as the session writer's journal ("gt7.pending.json"): the reader, and the round
// trip of whatever reads (the queue written again must read back and write the same text).
#include <cstdint>
#include <deque>
#include <string_view>

#include "engine/writer/journal.h"
#include "json/json.h"

namespace writer = varnell_core::engine::writer;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = writer::read_journal(text);
  if (!read) {
    (void)json::json_error_text(read.error());
    return 0;
  }
  std::deque<writer::StorageMsg> queue;
  for (auto& message : *read) queue.push_back(std::move(message));
  auto written = writer::write_journal(queue);
  if (!written) __builtin_trap();  // a journal holds no request that cannot be written
  auto again = writer::read_journal(*written);
  if (!again || again->size() != queue.size()) __builtin_trap();
  std::deque<writer::StorageMsg> second;
  for (auto& message : *again) second.push_back(std::move(message));
  auto rewritten = writer::write_journal(second);
  if (!rewritten || *rewritten != *written) __builtin_trap();
  return 0;
}
