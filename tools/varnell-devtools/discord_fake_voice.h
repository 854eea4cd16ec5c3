#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "discord/testing/fake_voice/fake_voice.h"

// The voice server of a `varnell-devtools discord-fake` scenario.
namespace varnell_devtools {

// Starts the fake voice server of the scenario's "voice" object (its keys as
// read_fake_voice_scenario reads them), expecting the session and token that the fake
// gateway's answers hand the bot; `print` gets each of its lines on the server's thread.
// None (no error) when the scenario has no "voice"; the reader's text for a bad one.
varnell_core::Result<std::unique_ptr<varnell_discord::testing::fake_voice::FakeVoiceServer>>
start_scenario_voice(std::string_view scenario_text, std::function<void(const std::string&)> print);

// The bot's sound as `voice` decoded it so far (48 kHz, two channels, 16-bit) written to
// `path` as a WAV file through the safe writer.
varnell_core::Status<> write_heard_wav(
    const varnell_discord::testing::fake_voice::FakeVoiceServer& voice,
    const std::filesystem::path& path);

}  // namespace varnell_devtools
