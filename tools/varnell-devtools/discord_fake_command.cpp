// varnell-devtools discord-fake --scenario FILE --token-file FILE --ready DIR [--wav FILE]
//
// Serves Discord's REST half over TLS on 127.0.0.1 for tests and checks (the fake of
// discord/testing/fake_discord). Once it listens it writes DIR/ca.pem (the certificate
// authority to trust) and DIR/endpoints.json ({"ca":PATH,"gateway":URL,"rest":URL,
// "web":"discord.com"}, what `varnell-devtools discord --endpoints` reads), and prints each
// request it sees at once as one sorted-key line,
// {"rest":{"authorization":"ok"|"wrong"|"none","method":M,"path":P}}. The token never
// appears. SIGTERM or SIGINT ends it (exit 0). The scenario: {"rest":{PATH:{"status":N,
// "body":JSON,"bodyText":TEXT,"headDelayMs":N,"stallBody":true,"close":true}}}; any other
// path answers 404 with Discord's error object. The gateway half ("gateway" in the same file,
// see fake_discord.h) serves wss on the same port and prints its lines as they come:
// {"gateway":{"identify":{…}}}, {"gateway":{"op4":{…}}}, {"gateway":{"resume":{"seq":N}}} and
// {"gateway":{"close":{"code":C,"reason":R}}}; at the end {"fake":"end","gatewayHeartbeats":N}.
// With a "voice" object (discord_fake_voice.h) a fake voice server runs beside it: the
// gateway's voice server updates name it, ca.pem holds its authority after the fake's, its
// lines are {"voice":{…}} and the end line gains "voiceHeartbeats":N. With --wav the sound it
// decoded of the bot is written to FILE (48 kHz stereo) before the end line.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord_fake_voice.h"
#include "input_text.h"
#include "json/json.h"
#include "output.h"
#include "util/atomic_file.h"

namespace varnell_devtools {
namespace discord_fake {

namespace fake = varnell_discord::testing::fake_discord;
namespace json = varnell_core::json;
using json::Value;

constexpr std::string_view kFakeUsage =
    "usage: varnell-devtools discord-fake --scenario FILE --token-file FILE --ready DIR [--wav "
    "FILE]\n";
constexpr std::size_t kMaxScenarioBytes = 16u << 20;
constexpr std::size_t kMaxTokenBytes = 64u << 10;

// Whole lines: the fake's thread and the voice server's print at the same time.
void print_whole_line(const std::string& line) {
  flockfile(stdout);
  print_line(line);
  std::fflush(stdout);
  funlockfile(stdout);
}

void print_observation(const fake::FakeObservation& seen) {
  Value rest = Value::object();
  rest["authorization"] = seen.authorization;
  rest["method"] = seen.method;
  rest["path"] = seen.path;
  Value line = Value::object();
  line["rest"] = std::move(rest);
  print_whole_line(json::dump(line));
}

}  // namespace discord_fake

int run_discord_fake(Args args) {
  using namespace discord_fake;
  std::optional<std::string> scenario_path;
  std::optional<std::string> token_path;
  std::optional<std::filesystem::path> ready;
  std::optional<std::filesystem::path> wav;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (i + 1 >= args.size())
      return usage_error(kFakeUsage, "missing value: " + std::string(arg) + "\n");
    if (arg == "--scenario") {
      scenario_path = std::string(args[++i]);
    } else if (arg == "--token-file") {
      token_path = std::string(args[++i]);
    } else if (arg == "--ready") {
      ready = std::filesystem::path(args[++i]);
    } else if (arg == "--wav") {
      wav = std::filesystem::path(args[++i]);
    } else {
      return usage_error(kFakeUsage, "unexpected argument: " + std::string(arg) + "\n");
    }
  }
  if (!scenario_path || !token_path || !ready)
    return usage_error(kFakeUsage, "--scenario, --token-file and --ready are needed\n");
  const auto scenario_text = read_file_text(*scenario_path, kMaxScenarioBytes);
  if (!scenario_text) return print_error(scenario_text.error());
  auto scenario = fake::read_fake_scenario(*scenario_text);
  if (!scenario) return print_error(scenario.error());
  auto gateway = fake::read_fake_gateway_scenario(*scenario_text);
  if (!gateway) return print_error(gateway.error());
  auto token = read_file_text(*token_path, kMaxTokenBytes);
  if (!token) return print_error(token.error());

  // The signals that end it wait for sigwait below, on this thread only: blocked before the
  // fake's thread starts, which inherits the mask.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  auto voice = start_scenario_voice(*scenario_text, print_whole_line);
  if (!voice) return print_error(voice.error());
  if (wav && !*voice) return print_error("--wav needs the scenario's \"voice\" object");
  if (*voice && gateway->voice_endpoint.empty()) gateway->voice_endpoint = (*voice)->endpoint();
  auto served = fake::FakeDiscord::start(std::move(*scenario), std::move(*token), print_observation,
                                         std::move(*gateway), print_whole_line);
  if (!served) return print_error(served.error());
  const fake::FakeDiscord& fake_discord = **served;
  const std::string authorities = fake_discord.ca_pem() + (*voice ? (*voice)->ca_pem() : "");

  std::error_code made;
  std::filesystem::create_directories(*ready, made);
  const std::filesystem::path ca_path = std::filesystem::absolute(*ready / "ca.pem");
  if (auto wrote = varnell_core::util::write_file_atomic(ca_path, authorities, 0); !wrote)
    return print_error(wrote.error());
  Value endpoints = Value::object();
  endpoints["rest"] = fake_discord.rest_base();
  endpoints["gateway"] = fake_discord.gateway();
  endpoints["web"] = "discord.com";
  endpoints["ca"] = ca_path.string();
  // Written last and whole: its presence says the fake listens.
  if (auto wrote = varnell_core::util::write_file_atomic(*ready / "endpoints.json",
                                                         json::dump(endpoints), 0);
      !wrote)
    return print_error(wrote.error());

  int signal = 0;
  sigwait(&ending, &signal);
  const std::uint64_t heartbeats = fake_discord.gateway_heartbeats();
  served->reset();
  Value end = Value::object();
  end["fake"] = "end";
  end["gatewayHeartbeats"] = heartbeats;
  varnell_core::Status<> wrote_wav = varnell_core::Unit{};
  if (*voice) {
    end["voiceHeartbeats"] = (*voice)->heartbeats();
    if (wav) wrote_wav = write_heard_wav(**voice, *wav);
    voice->reset();
  }
  print_whole_line(json::dump(end));
  if (!wrote_wav) return print_error(wrote_wav.error());
  return 0;
}

}  // namespace varnell_devtools
