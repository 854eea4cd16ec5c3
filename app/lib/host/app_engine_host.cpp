/*
 * Passes the engine's output on to the services that show or play it. Most callbacks wrap their
 * argument in an event and go through forward() and forward_engine_event() to fan_out(), which
 * does the sending. engineer() calls fan_out() directly because it must also hand over the call's
 * record, and frame() bypasses it, posting the frame unrendered. The remote link's following flag
 * is read on each of these paths before anything is sent.
 */
#include "app/lib/host/app_engine_host.h"

#include <utility>

#include "engine/events/engine_event_json.h"

namespace varnell_app::lib::host {

namespace events = core::engine::events;
namespace bot = varnell_discord::bot;

namespace {

// One rendered event through the fan-out; an engineer call's record also goes to Discord.
void fan_out(const HostParts& parts, std::string text, const core::model::EngineerCall* call) {
  // Needed although forward() has checked: forward_engine_event() can also be called from outside
  // with a finished text.
  if (parts.remote->following.load()) return;
  core::remote::broadcast_to_engineers(*parts.remote, text);
  core::overlay::overlay_publish(*parts.overlay, text, false);
  // The call is null for everything except engineer(), so other events skip Discord.
  if (call && parts.discord && bot::discord_bot_running(*parts.discord->controller)) {
    for (auto& play :
         discord_plays_for(*call, varnell_app::discord::discord_language(*parts.discord))) {
      if (play.size() == 1)
        bot::play_discord_clip(*parts.discord->controller, std::move(play.front()));
      else
        bot::play_discord_clips(*parts.discord->controller, std::move(play));
    }
  }
  state::shell_broadcast(*parts.subscribers, text);
}

}  // namespace

void AppEngineHost::frame(const core::normalized::Frame& frame) {
  core::remote::RemoteLink& remote = *parts_.remote;
  if (remote.following.load()) return;
  core::remote::publish_frame_to_engineers(remote, frame);
  parts_.frames->post(frame);  // a copy: the frame is lent
}

void AppEngineHost::forward(const events::EngineEvent& event) {
  // Checked before rendering too: while following, nothing is rendered for nobody.
  if (parts_.remote->following.load()) return;
  forward_engine_event(*this, events::engine_event_json(event));
}

void AppEngineHost::session(const core::session::records::SessionSnapshot& snapshot) {
  forward(events::session_event(snapshot));
}
void AppEngineHost::meta(const events::MetaChannels& channels) {
  forward(events::meta_event(channels));
}
void AppEngineHost::status(const core::model::EngineStatus& status) {
  forward(events::status_event(status));
}
void AppEngineHost::notice(const events::Notice& notice) { forward(events::notice_event(notice)); }
void AppEngineHost::tracks(const std::vector<events::TrackListEntry>& tracks) {
  forward(events::tracks_event(tracks));
}
void AppEngineHost::standings(const std::vector<core::model::CarStanding>& cars) {
  forward(events::standings_event(cars));
}
void AppEngineHost::engineer(const core::model::EngineerCall& call) {
  if (parts_.remote->following.load()) return;
  // The record is passed as a borrowed pointer, used only until fan_out() returns.
  fan_out(parts_, events::engine_event_json(events::engineer_event(call)), &call);
}

std::vector<std::vector<std::string>> discord_plays_for(const core::model::EngineerCall& call,
                                                        std::string_view lang) {
  std::vector<std::vector<std::string>> plays;
  // Only a lone "radio:open" is special; next to other clips it is prefixed and listed like them.
  if (call.clips.size() == 1 && call.clips.front() == "radio:open") {
    plays.push_back({"radio/bip_in"});
  } else if (!call.clips.empty()) {
    std::vector<std::string> list{"radio/bip_in"};
    // With lang "en" and clips "a" and "b", the single play is radio/bip_in, en/max/a, en/max/b,
    // radio/bip_out.
    for (const std::string& clip : call.clips) list.push_back(std::string(lang) + "/max/" + clip);
    list.push_back("radio/bip_out");
    plays.push_back(std::move(list));
  } else {
    // No clips: the id "x" in "en" plays as "en/x", without bips or the "max" folder.
    plays.push_back({std::string(lang) + "/" + call.id});
  }
  return plays;
}

void forward_engine_event(const AppEngineHost& host, std::string text) {
  fan_out(host.parts(), std::move(text), nullptr);
}

}  // namespace varnell_app::lib::host
