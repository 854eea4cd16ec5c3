#include "demo_store.h"

#include <span>

#include "cars/car_catalog.h"
#include "context/session_context.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"
#include "util/clock.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
namespace db = storage::db;

Status<> checked(db::DbStatus status) {
  if (!status) return fail(std::move(status).error());
  return Unit{};
}

}  // namespace

Result<DemoStore> DemoStore::open(const std::filesystem::path& data_dir) {
  VARNELL_ASSIGN_OR_RETURN(auto database, db::open_database_in(data_dir));
  return DemoStore(std::move(database));
}

Status<> DemoStore::open_session(session::live::LiveSession& session,
                                 const gt7::protocol::raw::Gt7Packet& packet) {
  car_code_ = static_cast<std::int32_t>(session.car_code);
  car_name_ = car_code_ > 0 ? cars::gt7_car_name(car_code_) : std::string();
  const std::optional<std::string> category = gt7::protocol::raw::packet_text(packet);
  std::optional<std::string_view> category_view;
  if (category) category_view = *category;
  if (auto s =
          checked(db::start_session(db_, session.session_id, car_code_, car_name_, category_view,
                                    session::live::current_track_name(session), db::kSourceLive));
      !s)
    return s;
  stored_id_ = session.session_id;
  return describe_track(session);
}

Status<> DemoStore::describe_track(session::live::LiveSession& session) {
  const std::string track_name = session::live::current_track_name(session);
  if (auto s = checked(db::set_session_track_name(db_, *stored_id_, track_name)); !s) return s;
  std::optional<std::string_view> track_id;
  const track::geometry::TrackRecord* track = session.identified_track();
  if (track) track_id = track->catalogId ? std::string_view(*track->catalogId) : track->id;
  const auto context =
      context::telemetry_context(model::GameId::Gt7, car_code_, car_name_, track_name, track_id);
  return checked(db::capture_session_context(db_, *stored_id_, context));
}

Status<> DemoStore::on_notices(session::live::LiveSession& session,
                               const gt7::protocol::raw::Gt7Packet& packet,
                               const std::vector<session::live::SessionNotice>& notices) {
  for (const auto& notice : notices) {
    if (const auto* lap = std::get_if<session::live::LapCompleted>(&notice)) {
      if (!stored_id_)
        if (auto s = open_session(session, packet); !s) return s;
      std::optional<std::span<const session::live::LapSample>> samples;
      for (const auto& record : session.laps)
        if (record.summary.lapId == lap->lap.lapId && record.samples) samples = *record.samples;
      const auto detail = session::live::take_lap_detail(session, lap->lap.lapId);
      if (auto s = checked(storage::laps::store_lap(db_, lap->sessionId, lap->lap,
                                                    util::now_unix_ms(), samples, detail));
          !s)
        return s;
    } else if (std::holds_alternative<session::live::TrackLearned>(notice) ||
               std::holds_alternative<session::live::TrackIdentified>(notice)) {
      if (stored_id_)
        if (auto s = describe_track(session); !s) return s;
    }
  }
  return Unit{};
}

Status<> DemoStore::close() {
  if (!stored_id_) return Unit{};
  return checked(db::close_session(db_, *stored_id_));
}

}  // namespace varnell_devtools
