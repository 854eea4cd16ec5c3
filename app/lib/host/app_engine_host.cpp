#include "app/lib/host/app_engine_host.h"

#include <utility>

#include "engine/events/engine_event_json.h"
#include "json/json.h"

namespace varnell_app::lib::host {

namespace events = core::engine::events;
namespace bot = varnell_discord::bot;

namespace {

// The renderer writes `t` first and without spaces, so an engineer call starts with these
// 15 bytes and every other event is told apart without parsing.
constexpr std::string_view kEngineerPrefix = R"({"t":"engineer")";
static_assert(kEngineerPrefix.size() == 15);

}  // namespace

void AppEngineHost::frame(const core::normalized::Frame& frame) {
  core::remote::RemoteLink& remote = *parts_.remote;
  if (remote.following.load()) return;
  core::remote::publish_frame_to_engineers(remote, frame);
  core::remote::post_latest_frame(*parts_.frames, frame);  // a copy: the frame is lent
}

void AppEngineHost::forward(const events::EngineEvent& event) {
  // Checked before rendering too: while following, nothing is rendered for nobody.
  if (parts_.remote->following.load()) return;
  forward_engine_event(*this, events::engine_event_json(event));
}

void AppEngineHost::session(const core::session::live::SessionSnapshot& snapshot) {
  forward(events::session_event(snapshot));
}
void AppEngineHost::meta(const events::MetaChannels& channels) {
  forward(events::meta_event(channels));
}
void AppEngineHost::status(const core::engine::status::EngineStatus& status) {
  forward(events::status_event(status));
}
void AppEngineHost::notice(const events::Notice& notice) { forward(events::notice_event(notice)); }
void AppEngineHost::tracks(const std::vector<events::TrackListEntry>& tracks) {
  forward(events::tracks_event(tracks));
}
void AppEngineHost::standings(const std::vector<core::model::CarStanding>& cars) {
  forward(events::standings_event(cars));
}
void AppEngineHost::engineer(const events::EngineerCall& call) {
  forward(events::engineer_event(call));
}

std::vector<std::vector<std::string>> discord_plays_for(std::string_view text,
                                                        std::string_view lang) {
  std::vector<std::vector<std::string>> plays;
  if (!text.starts_with(kEngineerPrefix)) return plays;
  auto parsed = core::json::parse(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("d")) return plays;
  const core::json::Value& d = (*parsed)["d"];
  const core::json::Value* clips = d.is_object() && d.contains("clips") ? &d["clips"] : nullptr;
  if (clips && clips->is_array() && clips->size() == 1 && (*clips)[0].is_string() &&
      (*clips)[0].get<std::string>() == "radio:open") {
    plays.push_back({"radio/bip_in"});
  } else if (clips && clips->is_array() && !clips->empty()) {
    std::vector<std::string> list{"radio/bip_in"};
    for (std::size_t i = 0; i < clips->size(); ++i) {
      const core::json::Value& clip = (*clips)[i];
      if (clip.is_string()) list.push_back(std::string(lang) + "/max/" + clip.get<std::string>());
    }
    list.push_back("radio/bip_out");
    plays.push_back(std::move(list));
  } else if (d.is_object() && d.contains("id") && d["id"].is_string()) {
    plays.push_back({std::string(lang) + "/" + d["id"].get<std::string>()});
  }
  return plays;
}

void forward_engine_event(const AppEngineHost& host, std::string text) {
  const HostParts& parts = host.parts();
  if (parts.remote->following.load()) return;
  core::remote::broadcast_to_engineers(*parts.remote, text);
  core::overlay::overlay_publish(*parts.overlay, text, false);
  if (std::string_view(text).starts_with(kEngineerPrefix) && parts.discord &&
      bot::discord_bot_running(*parts.discord->bot)) {
    for (auto& play : discord_plays_for(text, bot::discord_language(*parts.discord))) {
      if (play.size() == 1)
        bot::play_discord_clip(*parts.discord->bot, std::move(play.front()));
      else
        bot::play_discord_clips(*parts.discord->bot, std::move(play));
    }
  }
  state::shell_broadcast(*parts.subscribers, text);
}

}  // namespace varnell_app::lib::host
