/*
 * Offers a request to one group of handlers after another until one takes it. Between the stages
 * an outcome of NotHandled passes the request on, while an answer or a failure ends it. A name in
 * the local table is turned into a Row once; table_method then deals with the device and Max rows,
 * some of them as awaited jobs, and gives the remaining rows to run_row, which finishes without
 * suspending. The shell carries the state the handlers share, and where the device or speech state
 * is absent, the methods that check for it come back as not handled.
 */
#include "app/native/dispatch/dispatch_native.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/device/device.h"
#include "app/ears/max_handlers.h"
#include "app/native/backup/backup_dispatch.h"
#include "app/native/files/files_dispatch.h"
#include "app/native/jobs/jobs.h"
#include "app/native/links/links_dispatch.h"
#include "app/native/params/params.h"
#include "app/native/windows/fullscreen.h"
#include "app/native/windows/pane_windows.h"
#include "app/overlay/overlay_dispatch.h"
#include "discord/bot/discord_bot.h"
#include "json/json.h"
#include "overlay/overlay_server.h"

namespace varnell_app::native::dispatch {

namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
namespace json = varnell_core::json;
namespace overlay = varnell_core::overlay;
using varnell_core::bridge::BridgeOutcome;
using Kind = BridgeOutcome::Kind;

namespace {

// A new value needs an Entry in kTable and a case in table_method or run_row. Both switches end in
// a default, so a forgotten case falls through to run_row's default and the request comes back as
// not handled.
enum class Row : std::uint8_t {
  OpenWindow,
  ListWindows,
  SetFullscreen,
  IsFullscreen,
  ListMonitors,
  KeepAwake,
  SetImmersive,
  EnsureMicrophone,
  EnsureLocalNetwork,
  OverlayStart,
  OverlayStop,
  OverlayStatus,
  MaxStatus,
  MaxPrepare,
  MaxConfig,
  MaxAudio,
};

struct Entry {
  std::string_view name;
  Row row;
};

// Sorted by name for the binary search.
constexpr std::array kTable = {
    Entry{"ensure_local_network", Row::EnsureLocalNetwork},
    Entry{"ensure_microphone", Row::EnsureMicrophone},
    Entry{"is_fullscreen", Row::IsFullscreen},
    Entry{"keep_awake", Row::KeepAwake},
    Entry{"list_monitors", Row::ListMonitors},
    Entry{"list_windows", Row::ListWindows},
    Entry{"max_audio", Row::MaxAudio},
    Entry{"max_config", Row::MaxConfig},
    Entry{"max_prepare", Row::MaxPrepare},
    Entry{"max_status", Row::MaxStatus},
    Entry{"open_window", Row::OpenWindow},
    Entry{"overlay_start", Row::OverlayStart},
    Entry{"overlay_status", Row::OverlayStatus},
    Entry{"overlay_stop", Row::OverlayStop},
    Entry{"set_fullscreen", Row::SetFullscreen},
    Entry{"set_immersive", Row::SetImmersive},
};

// The comparison is strict, so a name entered twice stops the build just as one out of order does.
constexpr bool table_sorted() {
  for (std::size_t i = 1; i < kTable.size(); ++i)
    if (!(kTable[i - 1].name < kTable[i].name)) return false;
  return true;
}
static_assert(table_sorted());

// The search finds the first name not smaller than the method, which need not be equal to it. For
// "overlay_sta" it stops at "overlay_start", and the comparison afterwards turns that into no row.
std::optional<Row> table_row(std::string_view method) {
  const auto it = std::lower_bound(kTable.begin(), kTable.end(), method,
                                   [](const Entry& e, std::string_view m) { return e.name < m; });
  if (it == kTable.end() || it->name != method) return std::nullopt;
  return it->row;
}

BridgeOutcome outcome_of(varnell_core::Result<json::Value> answer) {
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

// These are borrowed pointers: the shell keeps ownership, and either one is null when the shell
// has no such object.
windows::WindowServices window_services(state::Shell& shell) {
  return {shell.windows.get(), shell.monitors.get()};
}

BridgeOutcome overlay_start(state::Shell& shell, const json::Value& params) {
  OverlayStart start = read_overlay_start(params);
  // Taken before the key is moved into the server call below. A start without a key therefore
  // answers with a null lanIp.
  const bool lan = start.key.has_value();
  if (auto failed = overlay::start_overlay_server(*shell.overlay, start.port, std::move(start.key)))
    return BridgeOutcome::failure(std::move(*failed));
  // The port is asked back from the running server, because start.port may be 0, which leaves the
  // choice to the server.
  return BridgeOutcome::answer(overlay_address_answer(overlay::overlay_port(*shell.overlay), lan));
}

// Needs shell.ears to be set, which table_method checks before calling. After the two early
// returns every other row is treated as max_config, so no further row may be sent here without its
// own branch.
BridgeOutcome max_request(state::Shell& shell, Row row, const json::Value& params) {
  namespace ears = varnell_app::ears;
  if (row == Row::MaxStatus) return outcome_of(ears::max_status(*shell.ears));
  if (row == Row::MaxPrepare) return outcome_of(ears::max_prepare(*shell.ears));
  auto answer = ears::max_config(*shell.ears, params);
  // The bot is given the language after the settings call and whether or not that call succeeded,
  // since the result is turned into an outcome only at the end.
  if (shell.discord)
    varnell_discord::bot::set_discord_lang(*shell.discord, params::param_str(params, "lang"));
  return outcome_of(std::move(answer));
}

// The rows that run on the worker; the blocking ones are the caller's.
BridgeOutcome run_row(state::Shell& shell, Row row, const json::Value& params,
                      const std::string& label) {
  switch (row) {
    case Row::OpenWindow:
      return windows::open_pane_window(shell.windows.get(), params::param_str(params, "page"),
                                       params::param_str(params, "title"));
    case Row::ListWindows: {
      json::Value pages = json::Value::array();
      for (std::string& page : windows::pane_pages(shell.windows.get()))
        pages.push_back(std::move(page));
      return BridgeOutcome::answer(std::move(pages));
    }
    case Row::SetFullscreen:
    case Row::IsFullscreen: {
      // The window functions take the method by name, but only the Row reaches this point, so the
      // name is rebuilt from it. The label then decides the target: the main window has its own
      // handler, and any other label is passed along to the pane handler.
      const std::string_view method =
          row == Row::SetFullscreen ? "set_fullscreen" : "is_fullscreen";
      if (label == windows::kMainLabel)
        return windows::main_fullscreen_request(method, params, window_services(shell));
      return windows::pane_fullscreen_request(method, params, shell.windows.get(), label);
    }
    case Row::ListMonitors:
      // Goes to the main window's handler whichever window asked, so the label plays no part.
      return windows::main_fullscreen_request("list_monitors", params, window_services(shell));
    case Row::OverlayStart: return overlay_start(shell, params);
    case Row::OverlayStop:
      overlay::stop_overlay_server(*shell.overlay);
      return BridgeOutcome::answer(nullptr);
    case Row::OverlayStatus:
      return BridgeOutcome::answer(overlay_address_answer(
          overlay::overlay_port(*shell.overlay), overlay::overlay_lan_enabled(*shell.overlay)));
    default: return BridgeOutcome::not_handled();
  }
}

runtime::Task<BridgeOutcome> table_method(runtime::Runtime& runtime, state::Shell& shell, Row row,
                                          const json::Value& params, const std::string& label) {
  namespace device = varnell_app::device;
  switch (row) {
    case Row::KeepAwake:
    case Row::SetImmersive:
    case Row::EnsureMicrophone:
    case Row::EnsureLocalNetwork: {
      // Checked before the method is chosen, because both paths below use the device: the direct
      // answer dereferences it and the job receives the pointer.
      if (!shell.device) co_return BridgeOutcome::not_handled();
      const auto which = row == Row::KeepAwake          ? device::DeviceMethod::KeepAwake
                         : row == Row::SetImmersive     ? device::DeviceMethod::SetImmersive
                         : row == Row::EnsureMicrophone ? device::DeviceMethod::EnsureMicrophone
                                                        : device::DeviceMethod::EnsureLocalNetwork;
      // A method that needs no job is answered at once on this worker. The others suspend here
      // until their job ends.
      if (!device::runs_as_job(which))
        co_return BridgeOutcome::answer(device::device_answer(*shell.device, which, params));
      co_return co_await jobs::device_permission_job(runtime, shell.device, which, params);
    }
    case Row::MaxAudio: co_return co_await jobs::max_audio_job(runtime, shell, params);
    case Row::MaxStatus:
    case Row::MaxPrepare:
    case Row::MaxConfig:
      if (!shell.ears) co_return BridgeOutcome::not_handled();
      co_return max_request(shell, row, params);
    default: co_return run_row(shell, row, params, label);
  }
}

}  // namespace

bool is_table_method(std::string_view method) { return table_row(method).has_value(); }

bool is_discord_method(std::string_view method) {
  return method.size() >= 8 && method.starts_with("discord_");
}

OverlayStart read_overlay_start(const json::Value& params) {
  OverlayStart start;
  const auto port = params::param_count(params, "port");
  // The range is checked before the cast to 16 bits, which would otherwise wrap: 70000 would
  // become 4464 and look like a valid port. A rejected value such as 80 or 70000 is no error; the
  // port just stays 0.
  if (port && *port >= 1024 && *port <= 65535) start.port = static_cast<std::uint16_t>(*port);
  std::string key = params::param_str(params, "lanKey");
  if (!key.empty()) start.key = std::move(key);
  return start;
}

json::Value overlay_address_answer(std::optional<std::uint16_t> port, bool lan) {
  json::Value answer = json::Value::object();
  answer["port"] = port ? json::Value(static_cast<std::uint64_t>(*port)) : json::Value(nullptr);
  // The address is looked up only when the server is open to the network and has a port. With port
  // 8080 and lan false the answer is {"port": 8080, "lanIp": null}; without a port both members
  // are null.
  std::optional<std::string> address = lan && port ? overlay::lan_address() : std::nullopt;
  answer["lanIp"] = address ? json::Value(std::move(*address)) : json::Value(nullptr);
  return answer;
}

// The coroutine keeps references, not copies, so the runtime, shell, method, params and label must
// stay alive until the task has finished. The order of the stages matters for a name that two of
// them know: the earlier one answers it.
runtime::Task<BridgeOutcome> dispatch_native(runtime::Runtime& runtime, state::Shell& shell,
                                             const std::string& method, const json::Value& params,
                                             const std::string& label) {
  BridgeOutcome backup =
      co_await varnell_app::native::backup::backup_dispatch(runtime, shell, method, params);
  if (backup.kind != Kind::NotHandled) co_return backup;
  BridgeOutcome game_overlay = varnell_app::overlay::overlay_dispatch(method, params, nullptr);
  if (game_overlay.kind != Kind::NotHandled) co_return game_overlay;
  // A name found here is settled by the table: even a not handled outcome is returned at once, and
  // the file, link and Discord stages are not tried.
  if (const auto row = table_row(method))
    co_return co_await table_method(runtime, shell, *row, params, label);
  BridgeOutcome file =
      co_await varnell_app::native::files::files_dispatch(runtime, shell, method, params);
  if (file.kind != Kind::NotHandled) co_return file;
  BridgeOutcome link = varnell_app::native::links::links_dispatch(shell, method, params);
  if (link.kind != Kind::NotHandled) co_return link;
  if (is_discord_method(method))
    co_return co_await jobs::discord_call_job(runtime, shell, method, params);
  co_return BridgeOutcome::not_handled();
}

}  // namespace varnell_app::native::dispatch
