/*
 * Translates session notices into storage messages and flushes after each one. open builds the
 * writer and flushes once before any message is queued; on_notices opens the stored session at the
 * first completed lap and then sends laps and track changes; close ends it. stored_id_ links these
 * steps: while it is empty, track notices write nothing and close has nothing to end.
 */
#include "demo_store.h"

#include "cars/car_catalog.h"
#include "context/session_context.h"
#include "engine/writer/writer_thread.h"
#include "util/clock.h"

namespace varnell_devtools {

using namespace varnell_core;
namespace writer = engine::writer;

Result<DemoStore> DemoStore::open(const std::filesystem::path& data_dir) {
  DemoStore store(writer::make_session_writer(writer::database_path_in(data_dir), nullptr));
  VARNELL_TRY(writer::apply_storage_messages(store.writer_));
  return store;
}

Status<> DemoStore::apply(writer::StorageMsg message) {
  writer_.queue.push_back(std::move(message));
  return writer::apply_storage_messages(writer_);
}

Status<> DemoStore::open_session(session::live::LiveSession& session,
                                 const gt7::protocol::raw::Gt7Packet& packet) {
  car_code_ = static_cast<std::int32_t>(session.car_code);
  // A code of 0 or below skips the catalogue and leaves the name empty.
  car_name_ = car_code_ > 0 ? cars::gt7_car_name(car_code_) : std::string();
  VARNELL_TRY(apply(writer::Session{session.session_id, car_code_, car_name_,
                                    gt7::protocol::raw::packet_text(packet),
                                    session::live::current_track_name(session)}));
  // Set only once the Session message has been applied, and before describe_track, which
  // dereferences it.
  stored_id_ = session.session_id;
  return describe_track(session);
}

Status<> DemoStore::describe_track(session::live::LiveSession& session) {
  const std::string track_name = session::live::current_track_name(session);
  VARNELL_TRY(apply(writer::Track{*stored_id_, track_name}));
  std::optional<std::string_view> track_id;
  const track::geometry::TrackRecord* track = session.identified_track();
  // The catalogue id wins over the record's own id; with no identified track the context gets
  // none.
  if (track) track_id = track->catalogId ? std::string_view(*track->catalogId) : track->id;
  return apply(writer::Context{
      *stored_id_,
      context::telemetry_context(model::GameId::Gt7, car_code_, car_name_, track_name, track_id)});
}

Status<> DemoStore::on_notices(session::live::LiveSession& session,
                               const gt7::protocol::raw::Gt7Packet& packet,
                               const std::vector<session::records::SessionNotice>& notices) {
  for (const auto& notice : notices) {
    if (const auto* lap = std::get_if<session::records::LapCompleted>(&notice)) {
      // The session must be stored before its first lap is queued.
      if (!stored_id_) VARNELL_TRY(open_session(session, packet));
      writer::Lap message;
      message.lap = lap->lap;
      message.id = lap->sessionId;
      // Samples are looked up by lap id; without a match the message keeps its initial samples.
      for (const auto& record : session.laps)
        if (record.summary.lapId == lap->lap.lapId && record.samples)
          message.samples = *record.samples;
      message.completed_ms = util::now_unix_ms();
      message.trace = session::live::take_lap_detail(session, lap->lap.lapId);
      VARNELL_TRY(apply(std::move(message)));
    } else if (std::holds_alternative<session::records::TrackLearned>(notice) ||
               std::holds_alternative<session::records::TrackIdentified>(notice)) {
      // A track notice before the first lap can be skipped, because open_session reads the current
      // track itself.
      if (stored_id_) VARNELL_TRY(describe_track(session));
    }
  }
  return Unit{};
}

Status<> DemoStore::close() {
  if (!stored_id_) return Unit{};
  return apply(writer::End{*stored_id_});
}

}  // namespace varnell_devtools
