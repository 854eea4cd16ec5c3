// Max's hearing on any text: sentences heard one after another (700 ms of engine time apart,
// so that the conversation window opens and closes), each after a frame of the box reminder,
// with a comments flag, frame values, standings and a lap history read from the input. Every
// clip Max says is one of his recordings (or the lone "radio:open"), a note comes only with
// "f_names", and the box call is the one clip "f_box_now".
//
// Input: a flags byte (bit 0 comments, bits 1-3 the number of cars), a byte k and k changes
// of [channel u16, value f64], the cars [position u32, best lap f64, name length u8, name],
// a byte n and n laps [time f64, valid u8, sector count u8, that many f64], then the
// sentences, one a line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"
#include "max/hearing.h"
#include "max/vocabulary.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace {

using namespace varnell_core;

using Reader = varnell_fuzz::ByteReader;

void check_answer(const max::MaxAnswer& answer) {
  if (answer.clips.empty()) std::abort();
  const bool radio = answer.clips.size() == 1 && answer.clips[0] == max::kRadioOpen;
  if (!radio)
    for (const auto& clip : answer.clips)
      if (!max::is_max_clip(clip)) std::abort();
  const bool names =
      std::find(answer.clips.begin(), answer.clips.end(), "f_names") != answer.clips.end();
  if (answer.note.has_value() != names) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  std::uint8_t flags = 0, changes = 0, laps = 0;
  if (!in.take(flags) || !in.take(changes)) return 0;
  const bool comments = flags & 1;
  normalized::Values values = normalized::absent_values();
  for (int i = 0; i < changes % 24; ++i) {
    std::uint16_t channel = 0;
    double value = 0;
    if (!in.take(channel) || !in.take(value)) return 0;
    values[channel % normalized::kChannelCount] = value;
  }
  std::vector<model::CarStanding> standings((flags >> 1) % 8);
  for (auto& car : standings) {
    double best = 0;
    std::uint8_t length = 0;
    if (!in.take(car.position) || !in.take(best) || !in.take(length)) return 0;
    if (best == best) car.bestLapMs = best;  // NaN: none
    car.name = std::string(in.text(length % 24));
  }
  max::MaxState state;
  if (!in.take(laps)) return 0;
  for (int i = 0; i < laps % 60; ++i) {
    double time = 0;
    std::uint8_t valid = 0, sectors = 0;
    if (!in.take(time) || !in.take(valid) || !in.take(sectors)) return 0;
    std::vector<std::optional<double>> sector_times;
    for (int s = 0; s < sectors % 5; ++s) {
      double t = 0;
      if (!in.take(t)) return 0;
      sector_times.push_back(t == t ? std::optional<double>(t) : std::nullopt);
    }
    max::max_record_lap(state, time, valid & 1, std::move(sector_times));
  }
  if (state.history.size() > max::kMaxHistoryLaps) std::abort();

  const std::string_view text = in.text(in.size);
  const std::size_t lap_count = normalized::channel_index("timing.lapCount");
  double now = 0;
  double lap = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    values[lap_count] = lap++;
    if (const auto call = max::max_box_reminder(state, values)) {
      if (call->clips != std::vector<std::string>{"f_box_now"} || call->note) std::abort();
      if (state.reminder_lap) std::abort();
    }
    if (const auto answer =
            max::on_max_heard(state, text.substr(at, end - at), values, standings, comments, now))
      check_answer(*answer);
    if (state.last_answer) check_answer(*state.last_answer);
    now += 700;
    at = end + 1;
  }
  return 0;
}
