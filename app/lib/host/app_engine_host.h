#pragma once

// The shell's side of the engine's host interface. Frames go to the engineers' fan-out and
// into the newest-frame slot (the frame emitter renders them); every other event is rendered
// once with `engine_event_json` and the one text goes, in this order, to the connected
// engineers, the overlay clients, the Discord bot (an engineer call, from its record, while
// it runs) and the windows. While the app follows another driver its own engine's frames and events
// reach nobody: the driver's come through the peer link instead.

#include <memory>
#include <string>
#include <vector>

#include "app/discord/discord_state.h"
#include "app/lib/state/subscribers.h"
#include "engine/host/engine_host.h"
#include "normalized/latest_frame_slot.h"
#include "overlay/overlay_server.h"
#include "remote/remote_link.h"

namespace varnell_app::lib::host {

namespace core = varnell_core;

// The services the host hands to; each is shared with the shell.
struct HostParts {
  core::overlay::SharedOverlayServer overlay;
  std::shared_ptr<varnell_app::discord::DiscordState> discord;
  state::SharedSubscribers subscribers;
  std::shared_ptr<core::normalized::LatestFrameSlot> frames;
  std::shared_ptr<core::remote::RemoteLink> remote;
};

// Called on the engine thread, one operation at a time, and by the session writer for
// `notice`; keeps no state of its own between calls (each call takes the services' own
// locks, one at a time, for a copy or a send).
class AppEngineHost final : public core::engine::host::EngineHost {
 public:
  explicit AppEngineHost(HostParts parts) : parts_(std::move(parts)) {}

  void frame(const core::normalized::Frame& frame) override;
  void session(const core::session::records::SessionSnapshot& snapshot) override;
  void meta(const core::engine::events::MetaChannels& channels) override;
  void status(const core::model::EngineStatus& status) override;
  void notice(const core::engine::events::Notice& notice) override;
  void tracks(const std::vector<core::engine::events::TrackListEntry>& tracks) override;
  void standings(const std::vector<core::model::CarStanding>& cars) override;
  void engineer(const core::model::EngineerCall& call) override;

  const HostParts& parts() const { return parts_; }

 private:
  void forward(const core::engine::events::EngineEvent& event);

  HostParts parts_;
};

// One event text through the fan-out: dropped while following a driver; else to the
// engineers, the overlay clients and the windows. Discord plays engineer calls from their
// record (`engineer`), never from a text.
void forward_engine_event(const AppEngineHost& host, std::string text);

// The Discord rule alone: the clips an engineer call plays in `lang` ("pt-BR", "en"), each
// inner list one play: "radio/bip_in" for the one clip "radio:open"; the clips between the two
// bips; else the callout's clip id.
std::vector<std::vector<std::string>> discord_plays_for(const core::model::EngineerCall& call,
                                                        std::string_view lang);

}  // namespace varnell_app::lib::host
