// A page's `request` arguments as any text, through the router on the shell's async runtime
// (two workers, the blocking pool for the rows that run there): the arguments' reading, the
// request table's look-up and the steps of the row (`frame_ack`, `flushed`, the gate, the
// peer link's own methods, the engine commands' path check, the core request entry and the
// `synced` echo). The shell is one for
// the run, over a fresh data directory, with a fake engine (a command channel drained after
// each input) and two windows whose channels keep nothing. Byte 0's low bit picks the
// calling window ("main" or "pane-tools"); its second bit sends the rest as the page's own
// bridge message (its text read by the bridge's reader, then `subscribe` or `request`),
// else the rest is the arguments' JSON text (a text that does not parse is passed as a JSON
// string); its third bit makes the rest a voice clip's name for the Discord bot's resolver,
// which may answer only for a plain name. The shell's dialogs are scripted with no answer:
// each is cancelled, so file methods read their options and texts but never touch a file.
// The native methods run over in-memory windows (two monitors) and the device plugin; the
// lenient readers of the native params read every input's params too. The Discord methods
// run over a real controller whose Discord cannot be reached (a token check fails at once, so
// no token is ever stored: the seal's key folder beside the data would show it) and an opener
// that records. Every answer must be a
// value or a text, and nothing may be left outside the data directory's own folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/device/device.h"
#include "app/discord/discord_state.h"
#include "app/lib/bridge/bridge_message.h"
#include "app/lib/router/router.h"
#include "app/lib/state/scripted_dialogs.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/files/voice_clip.h"
#include "app/native/params/params.h"
#include "app/native/windows/fullscreen.h"
#include "discord/rest/rest_get.h"
#include "fuzz_data_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "tests/support/channel_engine.h"
#include "tests/support/fake_windows.h"

namespace state = varnell_app::lib::state;
namespace json = varnell_core::json;
namespace core = varnell_core;

namespace {

class QuietWindow final : public state::EventChannel {
 public:
  bool send(std::string_view) noexcept override { return true; }
};

class RecordingOpener final : public state::OpenerSeam {
 public:
  std::optional<std::string> open_address(const std::string& address) override {
    if (address.empty()) std::abort();  // every row opens an address it has checked
    return std::nullopt;
  }
};

// A Discord the token check cannot reach: an address the REST client refuses before it makes
// any TLS state (the process-wide trust settings it keeps are not freed at exit, which the
// leak check at the run's end would report once).
varnell_discord::bot::BotOptions closed_port_discord() {
  varnell_discord::bot::BotOptions options;
  options.endpoints.rest = "http://127.0.0.1:1/api/v10";
  options.endpoints.gateway = "ws://127.0.0.1:1/?v=10&encoding=json";
  return options;
}

varnell_fuzz::FreshDataDir g_dir;

struct Rig {
  std::shared_ptr<varnell_test::FakeWindows> windows =
      std::make_shared<varnell_test::FakeWindows>();
  std::optional<core::util::ChannelReceiver<core::engine::Command>> engine;
  std::unique_ptr<state::Shell> shell;
  std::unique_ptr<varnell_app::lib::runtime::Runtime> runtime =
      varnell_app::lib::runtime::Runtime::start({2, 4}).value();

  Rig() {
    auto [sender, receiver] = core::util::make_channel<core::engine::Command>();
    engine.emplace(std::move(receiver));
    auto slot = std::make_shared<core::normalized::LatestFrameSlot>();
    state::ShellParts parts;
    parts.data_dir = g_dir.path() / "data";
    std::filesystem::create_directories(parts.data_dir);
    parts.subscribers = std::make_shared<state::Subscribers>();
    parts.frame_slot = std::make_shared<state::FrameAck>();
    parts.remote = core::remote::new_remote_link(parts.data_dir, nullptr, slot, true);
    parts.overlay = core::overlay::new_overlay_server(nullptr, nullptr, [] {});
    parts.discord = std::make_shared<varnell_app::discord::DiscordState>(
        parts.data_dir / "discord.json",
        varnell_discord::bot::new_discord_bot(nullptr, closed_port_discord()),
        varnell_app::discord::DiscordSettings{},
        varnell_app::discord::secret::TokenSeal(g_dir.path() / "config"));
    parts.engine = std::make_shared<varnell_test::ChannelEngine>(std::move(sender));
    parts.backup_previews = std::make_shared<varnell_app::native::backup::previews::PreviewStore>(
        core::platform::steady_clock());
    parts.dialogs = std::make_shared<state::ScriptedDialogs>();
    parts.device = std::make_shared<const varnell_app::device::Device>();
    parts.opener = std::make_shared<RecordingOpener>();
    parts.windows = windows;
    auto monitors = std::make_shared<varnell_test::FakeMonitors>();
    varnell_test::two_monitors(*monitors);
    parts.monitors = monitors;
    windows->windows["pane-tools"] = {};
    shell = std::make_unique<state::Shell>(std::move(parts));
    state::store_subscriber(*shell->subscribers, "main", std::make_shared<QuietWindow>());
    state::store_subscriber(*shell->subscribers, "pane-tools", std::make_shared<QuietWindow>());
    // A chosen file, so that the dialog's side of the path check is reached too.
    shell->file_access.record_readable_path("/tmp/chosen.gt7rec");
  }
};

// Only the data folder may appear in the run's own folder.
void check_nothing_outside() {
  for (const auto& entry : std::filesystem::directory_iterator(g_dir.path()))
    if (entry.path().filename() != "data") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  core::log::set_sink([](const core::log::Record&) {});
  varnell_discord::rest::forbid_non_loopback();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size == 0) return 0;
  const std::string_view label = (data[0] & 1) != 0 ? "pane-tools" : "main";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 4) != 0) {
    const auto clip = varnell_app::native::files::resolve_voice_clip(text);
    if (clip && !varnell_app::native::files::plausible_clip_name(text)) std::abort();
    if (clip && text.find("..") != std::string_view::npos) std::abort();
    return 0;
  }
  if ((data[0] & 2) != 0) {
    std::promise<core::Result<std::string>> replied;
    varnell_app::lib::bridge::dispatch_bridge_message(
        *rig.runtime, *rig.shell, std::string(label), text,
        [](std::int64_t) { return std::make_shared<QuietWindow>(); },
        [&replied](core::Result<std::string> reply) { replied.set_value(std::move(reply)); });
    const auto reply = replied.get_future().get();
    if (!reply && reply.error().empty()) std::abort();
    if (reply && !json::parse(*reply)) std::abort();  // an answer the page cannot read
    while (rig.engine->receive_until(std::chrono::steady_clock::now())) {
    }
    check_nothing_outside();
    return 0;
  }
  auto parsed = json::parse(text);
  const json::Value arguments = parsed ? std::move(parsed).value() : json::Value(std::string(text));
  if (arguments.is_object() && arguments.contains("params")) {
    namespace params = varnell_app::native::params;
    const json::Value& p = arguments.at("params");
    for (const char* key : {"page", "title", "monitor", "fullscreen", "port", "lanKey", "pcm"}) {
      const std::string read = params::param_str(p, key);
      if (!read.empty() && !(p.at(key).is_string() && p.at(key).get<std::string>() == read))
        std::abort();
      if (params::param_flag(p, key) && !(p.at(key) == true)) std::abort();
      if (const auto count = params::param_count(p, key); count && !p.at(key).is_number())
        std::abort();
    }
  }
  const auto answer =
      varnell_app::lib::router::wait_request(*rig.runtime, *rig.shell, arguments, label);
  if (!answer && answer.error().empty()) std::abort();  // a refusal always says why
  // Each input starts from the same windows: main not borderless, one pane.
  varnell_app::native::windows::leave_borderless(rig.windows.get());
  {
    std::lock_guard lock(rig.windows->mutex);
    rig.windows->windows = {{"main", {}}, {"pane-tools", {}}};
  }
  while (rig.engine->receive_until(std::chrono::steady_clock::now())) {
  }
  check_nothing_outside();
  return 0;
}
