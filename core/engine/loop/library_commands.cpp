// The track-library commands on the current game's library: each but the export steps the
// session's change counter, re-attaches the session's track and sends the tracks, session
// and meta events; the library's own notices (a failed import or save) go out as errors.
#include <utility>

#include "engine/loop/engine_operations.h"
#include "model/game_id.h"
#include "track/library/track_commands.h"

namespace varnell_core::engine::loop {
namespace {

namespace lib = track::library;

// publish_session_event_when_due compares this counter with the last one sent, so a step marks the
// session as changed.
void counter_step(EngineState& state) { ++state.session.change_counter; }

// The session must hold a track library when a command runs.
lib::TrackLibrary& library(EngineState& state) { return *state.session.track_library; }

// Moves the texts out of each notice, so the list is used up afterwards.
void tell(EngineState& state, std::vector<lib::TrackNotice> notices) {
  for (lib::TrackNotice& n : notices)
    state.host->notice({events::Notice::Error{std::move(n.key), std::move(n.detail)}});
}

// The reload every change ends with, then the events.
void reload_and_tell(EngineState& state, std::vector<lib::TrackNotice> notices) {
  // The reload comes first so that the events describe the track as it is after the change; the
  // error notices go out ahead of those events.
  session::live::reload_session_track(state.session, state.start.settings);
  tell(state, std::move(notices));
  after_track_change(state);
}

}  // namespace

// Sends the session event at once, without the counter and time tests that frames go through. The
// meta, by contrast, is still held back when its key has not changed.
void after_track_change(EngineState& state) {
  publish_tracks(state.session, *state.host);
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
  publish_meta(state.published, state.memory, state.session, state.game, *state.host);
}

// Takes the steps of reload_and_tell one by one, because the stored session gets its track name in
// between: after the reload, when current_track_name reads the newly attached track.
void track_command(EngineState& state, const command::TrackRename& c) {
  counter_step(state);
  auto notices = lib::run_track_rename(library(state), c.id, c.name, c.layout);
  session::live::reload_session_track(state.session, state.start.settings);
  if (state.stored.writer && state.stored.stored_session_id)  // a failed send is dropped
    state.stored.writer->send(writer::Track{*state.stored.stored_session_id,
                                            session::live::current_track_name(state.session)});
  tell(state, std::move(notices));
  after_track_change(state);
}

void track_command(EngineState& state, const command::TrackDelete& c) {
  counter_step(state);
  reload_and_tell(state, lib::run_track_delete(library(state), c.id));
}

void track_command(EngineState& state, const command::TrackDuplicate& c) {
  counter_step(state);
  reload_and_tell(state, lib::run_track_duplicate(library(state), c.id));
}

// Boundaries for the session's identified track go through the session, those for another track
// straight to the library. With the session on track A, a command for A sets the session's sectors
// and then collects the notices of the save, while one for B edits only the library's entry before
// the common reload.
void track_command(EngineState& state, const command::TrackSetSectors& c) {
  const auto* current = state.session.identified_track();
  std::vector<lib::TrackNotice> notices;
  if (current && current->id == c.id) {
    session::live::set_session_sectors(state.session, c.boundaries, state.start.settings);
    notices = lib::take_save_notices(library(state));
  } else {
    counter_step(state);
    notices = lib::run_track_set_sectors(library(state), c.id, c.boundaries);
  }
  reload_and_tell(state, std::move(notices));
}

void track_command(EngineState& state, const command::TrackImport& c) {
  counter_step(state);
  reload_and_tell(state, lib::run_track_import(library(state), c.json));
}

// The session's track stays as it is, so there is nothing to reload and only the notices are
// passed on.
void track_command(EngineState& state, const command::TrackExport& c) {
  tell(state, lib::run_track_export(library(state), c.id, c.path));
}

// The demo source ignores changed packs. For other sources the library takes in the packs of the
// current game before the reload, so the track is attached from the updated library.
void track_command(EngineState& state, const command::TrackPacksChanged&) {
  if (state.slot.kind == model::StatusSource::Demo) return;
  counter_step(state);
  auto notices = lib::run_track_packs_changed(library(state), model::game_id_str(state.game),
                                              state.start.data_dir);
  counter_step(state);
  reload_and_tell(state, std::move(notices));
}

}  // namespace varnell_core::engine::loop
