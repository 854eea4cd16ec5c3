#pragma once

// The native methods that block (speech recognition, the permission questions, the Discord
// bot's calls) as jobs on the shell's blocking pool; the request's worker only awaits them.
// A job that ends abnormally answers with the runtime's text. Source files only
// (app/lib/runtime/task.h).

#include <string>

#include "app/device/device.h"
#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::jobs {

// `max_audio`: `pcm` decoded and recognised in the configured language; a recognised text is
// logged ("max heard: …") and sent to the engine as `maxHeard`. Answer {"text": …}.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> max_audio_job(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const varnell_core::json::Value& params);

// A "discord_…" method through the bot's own dispatcher; its answer or error unchanged.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> discord_call_job(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params);

// The device plugin's microphone or local-network question: {"granted": flag}.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> device_permission_job(
    varnell_app::lib::runtime::Runtime& runtime,
    const std::shared_ptr<const varnell_app::device::Device>& device,
    varnell_app::device::DeviceMethod which, const varnell_core::json::Value& params);

}  // namespace varnell_app::native::jobs
