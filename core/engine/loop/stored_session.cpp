// The stored session: the live session as the session writer knows it. Only a live source
// (never a demo or a replay) opens one; every message goes over the writer's channel, and a
// send that fails (the writer has ended) drops its message.
#include <utility>

#include "cars/car_catalog.h"
#include "engine/loop/engine_operations.h"
#include "games/game_registry.h"
#include "games/pipeline/source_identity.h"
#include "util/words.h"

namespace varnell_core::engine::loop {
namespace {

using games::pipeline::text_channel_value;

bool is_live(const EngineState& state) { return state.slot.kind == model::StatusSource::Live; }
// Returns false both with no writer and when the channel refuses the message, so callers can keep
// their state for another try.
bool send(StoredSessionLink& stored, writer::StorageMsg message) {
  return stored.writer && stored.writer->send(std::move(message));
}

// A text channel that is there and not empty.
std::optional<std::string_view> text(const GameFrameMemory& memory, std::string_view id) {
  // An empty channel is turned into a missing one, so that the callers' fallbacks from id to name
  // take effect for it too.
  auto value = text_channel_value(memory.text_channels, id);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The class text as the game tells it: the packet's category for GT7; else the
// "vehicle.class" text, else the class of the player's car in the standings.
std::string class_text(const GameFrameMemory& memory, model::GameId game) {
  // GT7 is settled here: before its first packet the class is empty, and the standings are not
  // consulted.
  if (game == model::GameId::Gt7) {
    if (!memory.previous_packet) return {};
    return gt7::protocol::raw::packet_text(*memory.previous_packet).value_or(std::string());
  }
  if (auto value = text(memory, "vehicle.class")) return std::string(*value);
  // The first player car that has a class decides; a player car without one is passed over.
  for (const model::CarStanding& car : memory.standings)
    if (car.player && car.class_) return *car.class_;
  return {};
}

writer::Session session_message(const EngineState& state) {
  return build_session_message(state.session, state.memory, state.game);
}
context::SessionContext session_context(const EngineState& state) {
  return build_session_context(state.session, state.memory, state.game);
}

}  // namespace

// Describes the session as known at this moment. It is sent when the stored session opens and
// again when details change, under the same id.
writer::Session build_session_message(const session::live::LiveSession& session,
                                      const GameFrameMemory& memory, model::GameId game) {
  writer::Session message;
  message.id = session.session_id;
  message.track = session_track_name(session, memory);
  message.car_code = car_code(memory, game);
  if (game == model::GameId::Gt7) {
    // The catalogue's name, "Unknown Car — ID <code>" for an unknown one, empty for none.
    message.car_name = cars::gt7_car_name(message.car_code);
    // Until a packet has arrived the category stays unset.
    if (memory.previous_packet)
      message.category = gt7::protocol::raw::packet_text(*memory.previous_packet);
  } else {
    message.car_name = std::string(text(memory, "vehicle.carName").value_or(""));
    // For other games the category is the game's short name; the vehicle's class goes into the
    // context instead.
    message.category = std::string(games::game_descriptor(game).short_);
  }
  return message;
}

context::SessionContext build_session_context(const session::live::LiveSession& session,
                                              const GameFrameMemory& memory, model::GameId game) {
  const std::int32_t code = car_code(memory, game);
  std::string car;
  // GT7 names the car from its code. Other games prefer the id text over the name text, so with
  // carId "a1" and carName "Alpha" the car is "a1".
  if (game == model::GameId::Gt7) {
    car = cars::gt7_car_name(code);
  } else if (auto id = text(memory, "vehicle.carId")) {
    car = std::string(*id);
  } else if (auto name = text(memory, "vehicle.carName")) {
    car = std::string(*name);
  }
  std::string track;
  // The id wins over the name here as well, and with neither the track text stays empty.
  if (auto id = text(memory, "session.trackId")) {
    track = std::string(*id);
  } else if (auto name = text(memory, "session.trackName")) {
    track = std::string(*name);
  }
  std::optional<std::string_view> library_track;
  // A catalogue id is preferred over the record's own id. The view points into the track record,
  // so it must be used while the session's library is unchanged.
  if (const auto* learned = session.identified_track())
    library_track = learned->catalogId ? std::string_view(*learned->catalogId) : learned->id;
  context::SessionContext out = context::telemetry_context(game, code, car, track, library_track);
  // This reads the channel without the empty check: a text that is not recognised gives Unknown,
  // while a missing channel leaves what telemetry_context set.
  if (auto type = text_channel_value(memory.text_channels, "session.type"))
    out.sessionType =
        context::session_type_from_text(*type).value_or(context::SessionType::Unknown);
  context::set_vehicle_class(out, game, class_text(memory, game));
  return out;
}

// Sends the context when it differs from the last one sent, so it can be called after each lap or
// track change without repeats.
void send_context(StoredSessionLink& stored, context::SessionContext fresh) {
  if (stored.last_context && *stored.last_context == fresh) return;
  if (!stored.writer || !stored.stored_session_id) return;
  // Remembered after a successful send alone; after a failed one the same context is tried again
  // at the next call.
  if (send(stored, writer::Context{*stored.stored_session_id, fresh}))
    stored.last_context = std::move(fresh);
}

void open_stored_session(EngineState& state) {
  if (!is_live(state) || !state.stored.writer) return;
  // Makes repeated calls harmless: once this session is open, later calls return here without
  // another Session message or a new race.
  if (state.stored.stored_session_id == state.session.session_id) return;
  send(state.stored, session_message(state));
  state.stored.context_dirty = false;
  // Set after the Session message and before the context and the recording path, since both of
  // those return early without a stored id.
  state.stored.stored_session_id = state.session.session_id;
  // Without this, a context equal to that of the previous stored session would be held for sent
  // and left out of the new one.
  state.stored.last_context.reset();
  state.stored.race.emplace(state.env.clock->unix_ms());
  send_context(state.stored, session_context(state));
  send_recording_path(state.stored, state.recording);
}

// Sends changed session details again. It needs a running live source and does not open a session:
// the stored id must already match the current one.
void refresh_stored_session(EngineState& state) {
  if (!state.stored.context_dirty || !is_live(state) || !state.running) return;
  if (state.stored.stored_session_id != state.session.session_id) return;
  // The mark is cleared on success alone, so a failed send is repeated at the next refresh.
  if (state.stored.writer && send(state.stored, session_message(state)))
    state.stored.context_dirty = false;
  send_context(state.stored, session_context(state));
}

// Closes the stored session in the writer. The last race update goes out before End, and the race
// is dropped so that a second call cannot end it twice.
void end_live_session(StoredSessionLink& stored, EngineClock& clock, const std::string& id) {
  if (stored.race) {
    auto update = session::race::race_session_ended(*stored.race, clock.unix_ms());
    stored.race.reset();
    send_race_update(stored, id, std::move(update));
  }
  send(stored, writer::End{id});
  // Comes last because callers pass the string held inside stored_session_id as id; resetting it
  // earlier would leave id dangling.
  stored.stored_session_id.reset();
}

void send_race_update(StoredSessionLink& stored, const std::string& session_id,
                      session::records::RaceUpdate update) {
  // An update without content sends no message, so callers can pass on whatever the race functions
  // return.
  if (update.empty() || !stored.writer) return;
  send(stored, writer::Race{session_id, std::move(update)});
}

// Ties the active recording to the stored session. With no stored session, no recorder or no
// active path, nothing is sent.
void send_recording_path(StoredSessionLink& stored, const RecordingLink& recording) {
  if (!stored.writer || !stored.stored_session_id || !recording.recorder) return;
  if (auto path = recording.recorder->active_path())
    send(stored, writer::Recording{*stored.stored_session_id, path->string()});
}

}  // namespace varnell_core::engine::loop
