#pragma once

// The messages the engine sends to the recorder thread, handled strictly in sending order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "games/game_frame.h"
#include "recorder/file/recording.h"
#include "recorder/finish_reply.h"

namespace varnell_core::recorder {

struct RecorderMsg {
  // A recording starts: the file to create and its metadata.
  struct Start {
    std::filesystem::path path;
    file::RecordingMeta meta;
  };
  // A deciphered GT7 packet, owning its bytes, so the engine's buffer is never shared.
  struct Packet {
    std::vector<std::uint8_t> bytes;
    std::uint32_t time_ms = 0;  // since the recording started
    std::uint8_t layout = 0;    // 0 to 3: A, B, ~, C
  };
  // A frame of another game, as a heap copy of the adapter's frame.
  struct Frame {
    std::unique_ptr<games::GameFrame> frame;
    std::uint32_t time_ms = 0;  // since the recording started
  };
  // The recording ends (stopped, or the source closed).
  struct Stop {};
  // The recording ends, and the recorder answers its last error text on `reply`.
  struct Finish {
    FinishReplySender reply;
  };

  std::variant<Start, Packet, Frame, Stop, Finish> body;
};

// The engine's copies: the packet's bytes, the frame on the heap.
inline RecorderMsg packet_msg(std::span<const std::uint8_t> bytes, std::uint32_t time_ms,
                              std::uint8_t layout) {
  return {RecorderMsg::Packet{{bytes.begin(), bytes.end()}, time_ms, layout}};
}
inline RecorderMsg frame_msg(const games::GameFrame& frame, std::uint32_t time_ms) {
  return {RecorderMsg::Frame{std::make_unique<games::GameFrame>(frame), time_ms}};
}

}  // namespace varnell_core::recorder
