/*
 * Takes a datagram through the pipeline into the kept frame and then into the live session, which
 * returns notices. Each stage can end the run early, so the session sees only datagrams that were
 * both received and processed.
 */
#include "live_path.h"

#include <utility>

#include "gt7/pipeline/gt7_session_input.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "session/live/session_channels.h"

namespace varnell_devtools {

using namespace varnell_core;

namespace {

track::library::TrackLibrary named_library(std::string new_track_name) {
  track::library::TrackLibrary library;
  library.set_new_track_name(std::move(new_track_name));
  return library;
}

}  // namespace

LivePath::LivePath(std::string new_track_name, normalized::FrameSource source,
                   model::EngineSettings settings)
    : settings_(std::move(settings)),
      session_(
          session::live::new_live_session(named_library(std::move(new_track_name)), settings_)) {
  frame_.source = static_cast<std::uint8_t>(source);
}

LivePath::Outcome LivePath::feed(std::span<const std::uint8_t> datagram,
                                 std::vector<session::records::SessionNotice>& notices) {
  if (!pipeline_.receive(datagram)) return Outcome::Rejected;
  const auto step = pipeline_.process(frame_, settings_);
  // Returns before the session update, so a dropped datagram adds no notices.
  if (step.outcome != gt7::pipeline::StepOutcome::Processed) return Outcome::Dropped;
  const model::SessionInput input = gt7::pipeline::gt7_session_input(pipeline_.packet());
  auto frame_notices =
      session::live::update_live_session(session_, input, frame_.v, step.dt, frame_.t, settings_);
  // Earlier entries stay in the list; a caller that wants one datagram's notices clears it first.
  for (auto& n : frame_notices) notices.push_back(std::move(n));
  return Outcome::Processed;
}

std::string session_channels_line(const normalized::Frame& frame) {
  json::Writer out;
  out.begin_object().key("channels").begin_object();
  for (std::string_view id : session::live::kSessionChannelIds)
    out.key(id).f64(frame.v[*normalized::find_channel(id)]);
  out.end_object().end_object();
  return out.take();
}

}  // namespace varnell_devtools
