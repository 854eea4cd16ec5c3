/*
 * Picks the ids a message is reported under by its variant type, and copies them, so the result
 * outlives the message.
 */
#include "engine/writer/storage_msg.h"

namespace varnell_core::engine::writer {

MsgIds storage_msg_ids(const StorageMsg& message) {
  return std::visit(
      [](const auto& m) -> MsgIds {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Lap>) {
          return {m.id, m.lap.lapId};
        } else if constexpr (std::is_same_v<T, Retry> || std::is_same_v<T, Barrier> ||
                             std::is_same_v<T, Snapshot>) {
          return {std::string(kStorageId), std::nullopt};
        } else {
          // A new message type lands here by default: without an `id` member it does not compile
          // until it gets a branch above.
          return {m.id, std::nullopt};
        }
      },
      message);
}

}  // namespace varnell_core::engine::writer
