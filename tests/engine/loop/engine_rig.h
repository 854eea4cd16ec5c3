/*
 * Builds a started engine for the tests of this folder and records what it sends. A command can be
 * queued with send, to be taken by the next pass, or handled at once with apply, which bypasses
 * the channel. The start already publishes a snapshot, so a test that counts later events clears
 * the host first. Advancing net.clock moves the engine's time.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "gt7/udp/gt7_test_support.h"
#include "json/json.h"
#include "support/manual_engine_clock.h"
#include "support/recording_host.h"

namespace varnell_core::engine::loop {

using events::EventKind;
using varnell_test::RecordingHost;

// Tests compare whole records with this list, so its order must be the order in which a snapshot
// sends its events.
inline constexpr EventKind kSnapshotKinds[] = {EventKind::Status, EventKind::Session,
                                               EventKind::Tracks, EventKind::Meta,
                                               EventKind::Frame,  EventKind::Standings};

// An engine on a manual clock with scripted sockets, run pass by pass (or command by
// command) on the test thread.
struct Rig {
  // The engine's environment points into net and clock. They are declared before state, so they
  // are destroyed after it, and the rig must stay where it was built.
  varnell_test::Gt7Rig net;
  varnell_test::ManualEngineClock clock{net.clock};
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::pair<CommandSender, CommandReceiver> channel = util::make_channel<Command>();
  std::optional<EngineState> state;

  explicit Rig(std::optional<std::filesystem::path> data_dir = std::nullopt,
               EngineStart start = {}) {
    // The argument replaces a directory set in start, even when it is empty.
    start.data_dir = std::move(data_dir);
    EngineEnvironment env;
    env.clock = &clock;
    env.sockets = &net.sockets;
    env.adapters = &net.adapters;
    env.open_map = [](std::string_view) { return nullptr; };
    auto started = start_engine(std::move(start), host, std::move(env));
    // A constructor can't use ASSERT, so a failed start is thrown and fails the test with its
    // message.
    if (!started) throw std::runtime_error(started.error());
    state.emplace(std::move(started).value());
  }
  EngineState& s() { return *state; }
  bool pass() { return run_engine_pass(*state, channel.second); }
  void send(Command command) { channel.first.send(std::move(command)); }
  // Applies one command at once.
  bool apply(command::CommandBody body) { return handle_command(*state, Command{std::move(body)}); }
  std::vector<EventKind> kinds() const { return host->kinds(); }

  // The JSON lines of the calls of one kind, in order.
  std::vector<std::string> lines(EventKind kind) const {
    std::vector<std::string> out;
    for (const auto& c : host->calls())
      if (c.kind == kind) out.push_back(c.json);
    return out;
  }
  // The payload of the last call of one kind.
  json::Value last(EventKind kind) const {
    const auto all = lines(kind);
    // Throwing keeps back() off an empty vector.
    if (all.empty()) throw std::runtime_error("no such event");
    return json::parse(all.back()).value().at("d");
  }
  std::vector<std::string> notices() const { return lines(EventKind::Notice); }
};

inline std::vector<EventKind> repeated(std::span<const EventKind> kinds, int times) {
  std::vector<EventKind> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), kinds.begin(), kinds.end());
  return out;
}

}  // namespace varnell_core::engine::loop
