/*
 * Answers the shell's requests through a constant table of rows, each pairing a method name with
 * its marks and a plain function that takes the call and returns its outcome directly. The
 * functions keep no state of their own: they read the params and work on what the call's shell
 * holds, such as its flush slots, windows, device and overlay server. An outcome is a value (null
 * when there is nothing to tell), a failure with the error, or not handled. The params readers and
 * answer builders after the table take no shell, only their arguments.
 */
#include "app/native/dispatch/shell_requests.h"

#include <utility>

#include "app/device/device.h"
#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/params/params.h"
#include "app/native/windows/fullscreen.h"
#include "app/native/windows/pane_windows.h"
#include "json/json.h"
#include "overlay/overlay_server.h"
#include "varnell_core.h"

namespace varnell_app::native::dispatch {

namespace json = varnell_core::json;
namespace overlay = varnell_core::overlay;
namespace state = varnell_app::lib::state;
namespace device = varnell_app::device;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_core::bridge::BridgeOutcome;
using varnell_core::bridge::Gate;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Overlay;
using varnell_core::bridge::Pool;

namespace {

// The slot is dereferenced without a test, so the shell must have its frame_slot set before this
// row can run.
BridgeOutcome frame_ack(const NativeCall& call) {
  state::acknowledge_frame(*call.shell.frame_slot);
  return BridgeOutcome::answer(nullptr);
}

// A message without a usable request id settles no flush, yet it is still answered with null
// rather than a failure.
BridgeOutcome flushed(const NativeCall& call) {
  if (const auto id = flush_request_id(call.params)) {
    // flush_request_id has already shown that the params are an object, so the key can be looked
    // up directly. A missing ok counts as false.
    const bool ok = call.params.contains("ok") && call.params.at("ok") == true;
    (call.label == state::kMainWindow ? call.shell.main_flush : call.shell.pane_flush)
        .answer_flush(*id, ok);
  }
  return BridgeOutcome::answer(nullptr);
}

// Both pointers are borrowed: the shell keeps the ownership and must outlive their use.
windows::WindowServices window_services(state::Shell& shell) {
  return {shell.windows.get(), shell.monitors.get()};
}

BridgeOutcome open_window(const NativeCall& call) {
  return windows::open_pane_window(call.shell.windows.get(), params::param_str(call.params, "page"),
                                   params::param_str(call.params, "title"));
}

BridgeOutcome list_windows(const NativeCall& call) {
  // Starts as an array, so an empty list of pages is answered as [] and not as null.
  json::Value pages = json::Value::array();
  for (std::string& page : windows::pane_pages(call.shell.windows.get()))
    pages.push_back(std::move(page));
  return BridgeOutcome::answer(std::move(pages));
}

// set_fullscreen and is_fullscreen: the main window's own, or a pane's.
BridgeOutcome fullscreen(const NativeCall& call) {
  // The method name goes along because set_fullscreen and is_fullscreen share this function, and
  // the callee has to tell them apart.
  if (call.label == windows::kMainLabel)
    return windows::main_fullscreen_request(call.method, call.params, window_services(call.shell));
  return windows::pane_fullscreen_request(call.method, call.params, call.shell.windows.get(),
                                          call.label);
}

// Goes through the main window's request whichever window asks; the call's label is not looked at.
BridgeOutcome list_monitors(const NativeCall& call) {
  return windows::main_fullscreen_request("list_monitors", call.params,
                                          window_services(call.shell));
}

// The device plugin's methods: not handled without the plugin. The two permission questions
// are the blocking pool's (their rows say so).
template <device::DeviceMethod kWhich>
BridgeOutcome device_method(const NativeCall& call) {
  if (!call.shell.device) return BridgeOutcome::not_handled();
  // The row fixes kWhich at compile time, so one body serves the four methods without comparing
  // call.method.
  return BridgeOutcome::answer(device::device_answer(*call.shell.device, kWhich, call.params));
}

BridgeOutcome overlay_start(const NativeCall& call) {
  OverlayStart start = read_overlay_start(call.params);
  // A key stands for local-network access, so its presence decides whether the answer may carry
  // the address. It is noted before the key is handed on.
  const bool lan = start.key.has_value();
  auto started =
      overlay::start_overlay_server(*call.shell.overlay, start.port, std::move(start.key));
  if (!started) return BridgeOutcome::failure(std::move(started).error());
  // The port comes from the started server and not from the request, where it is 0 when no usable
  // one was given.
  return BridgeOutcome::answer(overlay_address_answer(*started, lan));
}

BridgeOutcome overlay_stop(const NativeCall& call) {
  overlay::stop_overlay_server(*call.shell.overlay);
  return BridgeOutcome::answer(nullptr);
}

// Has the same shape as overlay_start's answer, so a window can read both in the same way.
BridgeOutcome overlay_status(const NativeCall& call) {
  return BridgeOutcome::answer(
      overlay_address_answer(overlay::overlay_port(*call.shell.overlay),
                             overlay::overlay_lan_enabled(*call.shell.overlay)));
}

// The build's deployment values, asked once by each window at start. Public values: no
// check beyond the row's own marks; the params are ignored.
BridgeOutcome deployment_info(const NativeCall& call) {
  return BridgeOutcome::answer(deployment_answer(call.shell.link_hosts));
}

constexpr Marks kBeforeTheGate{.gate = Gate::None};
constexpr Marks kDevice{.pool = Pool::Worker};
// Keeps the two ensure_ rows off the worker pool, where keep_awake and set_immersive run.
constexpr Marks kDeviceQuestion{.pool = Pool::Blocking};

// Empty marks leave the defaults of Marks in force, so only the rows that name a pool, gate or
// overlay mark differ from them.
constexpr NativeRow kShellRows[] = {
    {.name = "frame_ack",
     .marks = {.gate = Gate::None, .overlay = Overlay::WithoutEffect},
     .sync = frame_ack},
    {.name = "flushed", .marks = kBeforeTheGate, .sync = flushed},
    {.name = "open_window", .marks = {}, .sync = open_window},
    {.name = "list_windows", .marks = {}, .sync = list_windows},
    {.name = "set_fullscreen", .marks = {}, .sync = fullscreen},
    {.name = "is_fullscreen", .marks = {}, .sync = fullscreen},
    {.name = "list_monitors", .marks = {}, .sync = list_monitors},
    {.name = "keep_awake",
     .marks = kDevice,
     .sync = device_method<device::DeviceMethod::KeepAwake>},
    {.name = "set_immersive",
     .marks = kDevice,
     .sync = device_method<device::DeviceMethod::SetImmersive>},
    {.name = "ensure_microphone",
     .marks = kDeviceQuestion,
     .sync = device_method<device::DeviceMethod::EnsureMicrophone>},
    {.name = "ensure_local_network",
     .marks = kDeviceQuestion,
     .sync = device_method<device::DeviceMethod::EnsureLocalNetwork>},
    {.name = "overlay_start", .marks = {}, .sync = overlay_start},
    {.name = "overlay_stop", .marks = {}, .sync = overlay_stop},
    {.name = "overlay_status", .marks = {}, .sync = overlay_status},
    {.name = "deployment_info", .marks = {}, .sync = deployment_info},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run and nothing is copied.
std::span<const NativeRow> shell_requests() { return kShellRows; }

std::optional<std::uint64_t> flush_request_id(const json::Value& params) {
  // The type is tested first because a lookup by key needs an object; null or an array gives no
  // id.
  if (!params.is_object() || !params.contains("requestId")) return std::nullopt;
  const json::Value& id = params.at("requestId");
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  // A non-negative value can also be held as a signed integer, for instance when it was built from
  // an int. So a signed 7 gives 7, while -1 falls through to none, as 1.5 does for not being an
  // integer.
  if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(id.get<std::int64_t>());
  return std::nullopt;
}

OverlayStart read_overlay_start(const json::Value& params) {
  OverlayStart start;
  const auto port = params::param_count(params, "port");
  // A port out of range leaves the 0 in place and does not fail the request: 80 and 70000 both
  // give 0, 8080 is kept. The upper bound also protects the cast, which would turn 70000 into
  // 4464.
  if (port && *port >= 1024 && *port <= 65535) start.port = static_cast<std::uint16_t>(*port);
  std::string key = params::param_str(params, "lanKey");
  // An empty key stays absent, so it does not count as local-network access in overlay_start.
  if (!key.empty()) start.key = std::move(key);
  return start;
}

// Sets the five keys whatever they hold, so a reader need not test whether one is there.
json::Value deployment_answer(const state::LinkHosts& hosts) {
  json::Value answer = json::Value::object();
  answer["gt7Dataset"] = hosts.gt7_dataset;
  answer["makerHost"] = hosts.maker_host;
  answer["onlineEndpoint"] = hosts.online_endpoint;
  answer["version"] = std::string(varnell_core::version());
  answer["worldDataset"] = hosts.world_dataset;
  return answer;
}

json::Value overlay_address_answer(std::optional<std::uint16_t> port, bool lan) {
  json::Value answer = json::Value::object();
  answer["port"] = port ? json::Value(static_cast<std::uint64_t>(*port)) : json::Value(nullptr);
  // The address is looked up only when there is a port and lan is set. A port without lan, lan
  // without a port and a lookup that finds nothing all end as a null lanIp.
  std::optional<std::string> address = lan && port ? overlay::lan_address() : std::nullopt;
  answer["lanIp"] = address ? json::Value(std::move(*address)) : json::Value(nullptr);
  return answer;
}

}  // namespace varnell_app::native::dispatch
