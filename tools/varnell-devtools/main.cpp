// varnell-devtools: the developer's door into the core library. Every sub-command
// runs the same code the program runs.
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>

#include "commands.h"

namespace {

// A row of the dispatch table. main compares `name` with the whole of argv[1]; `usage` is only
// printed, so nothing here holds a command to the options it spells out. `run` gets the arguments
// after the command's name, and its return value becomes the exit code.
struct SubCommand {
  std::string_view name;
  std::string_view usage;
  int (*run)(varnell_devtools::Args);
};

// Searched from the top, and the first equal name wins, so a row needs a unique name to be
// reached. "demo --game" in practice only adds a usage line: a shell passes `demo --game GAME` as
// separate arguments, argv[1] is then "demo", and the row above runs the same run_demo with
// "--game" as its first argument.
constexpr SubCommand kCommands[] = {
    {"request", "request METHOD [PARAMS-JSON | - | @FILE] [--log] [--data-dir DIR]",
     varnell_devtools::run_request},
    {"gen-registry", "gen-registry [OUT-FILE]", varnell_devtools::run_gen_registry},
    {"gen-events", "gen-events [OUT-FILE | --check FILE]", varnell_devtools::run_gen_events},
    {"gen-world", "gen-world TRACKS-DIR GZ-FILE CPP-FILE", varnell_devtools::run_gen_world},
    {"demo", "demo [--layout A|B|TILDE|C] [--laps N | --packets N] [--analyse] [--notices]",
     varnell_devtools::run_demo},
    {"demo --game", "demo --game GAME [--steps N] [--dump DIR]", varnell_devtools::run_demo},
    {"listen", "listen GAME [--port N] [--ip IP] [--frames N] [--seconds S]",
     varnell_devtools::run_listen},
    {"detect", "detect [--f1-port N] [--forza-port N] [--ams2-port N] [--seconds S]",
     varnell_devtools::run_detect},
    {"gt7-decode", "gt7-decode [--hex] < DATAGRAM", varnell_devtools::run_gt7_decode},
    {"gt7-capture", "gt7-capture CAPTURE [--port N]", varnell_devtools::run_gt7_capture},
    {"decode", "decode GAME [--hex] [FILE...]", varnell_devtools::run_decode},
    {"track", "track validate FILE", varnell_devtools::run_track},
    {"db", "db open [--data-dir DIR]", varnell_devtools::run_db},
    {"read", "read KIND [--value] < TEXT", varnell_devtools::run_read},
    {"race", "race track|store --session ID [--data-dir DIR] < INPUT", varnell_devtools::run_race},
    {"recording", "recording info FILE | recording frame < SAMPLE",
     varnell_devtools::run_recording},
    {"backup",
     "backup snapshot|validate|sessions|merge|names|manifest|export|restore ... [--data-dir DIR]",
     varnell_devtools::run_backup},
    {"record", "record --demo [--laps N] [--layout A|B|TILDE|C] FILE",
     varnell_devtools::run_record},
    {"replay", "replay FILE [--speed X] [--seek MS]", varnell_devtools::run_replay},
    {"training", "training restore FILE --backup-id ID [--session OLD=NEW]... [--data-dir DIR]",
     varnell_devtools::run_training},
    {"app-config", "app-config", varnell_devtools::run_app_config},
    {"assets", "assets list | assets cat PATH", varnell_devtools::run_assets},
    {"gate", "gate --permits N --hold-ms H --timeout-ms T", varnell_devtools::run_gate},
    {"engine",
     "engine [--data-dir DIR] [--script FILE] [--laps N] [--max-ms MS] [--clock virtual|real] "
     "[--frame-every N]",
     varnell_devtools::run_engine},
    {"engineer", "engineer --script FILE [--tail MS]", varnell_devtools::run_engineer},
    {"clips", "clips", varnell_devtools::run_clips},
    {"shell",
     "shell [--data-dir DIR] [--start-demo GAME] [--feed HZ] [--max-ms MS] [--script FILE]",
     varnell_devtools::run_shell},
    {"transcribe", "transcribe WAV [--model FILE] [--lang L]", varnell_devtools::run_transcribe},
    {"ears", "ears --data-dir DIR [--model-url URL] [--model-sha256 HEX] [--script FILE]",
     varnell_devtools::run_ears},
    {"remote",
     "remote code SECRET_HEX ID_HEX ADDR... | decode CODE... | hash | telemetry --frames N "
     "--changed C | fanout --engineers N --stuck K --events E --frames F | listen --name N "
     "[--max-ms MS] [--no-relays] [--all-addresses] | dial CODE --name N",
     varnell_devtools::run_remote},
    {"discord",
     "discord [--tap] [--endpoints FILE] [--token-file FILE] [--data-dir DIR] --script FILE",
     varnell_devtools::run_discord},
    {"discord-fake", "discord-fake --scenario FILE --token-file FILE --ready DIR",
     varnell_devtools::run_discord_fake},
};

// Goes to stderr, which leaves stdout to the commands' results. Exit code 2 is the one usage_error
// gives for bad arguments as well.
int usage() {
  std::fprintf(stderr, "usage: varnell-devtools COMMAND ...\n");
  // A string_view need not end in a NUL, so its length is passed as the precision of %.*s.
  for (const auto& c : kCommands)
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command given, argv[1] is the null pointer that ends argv, and a string_view cannot be
  // built from that.
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  for (const auto& c : kCommands) {
    if (c.name != name) continue;
    // Whatever a command's own code throws (an allocation beyond the memory it may have,
    // first of all) is an error answer, never an abort.
    try {
      // argc is at least 2 here, so a bare command gets an empty span. `decode GAME --hex` has
      // argc 4 and hands run_decode two arguments, GAME and --hex.
      return c.run(std::span<char* const>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error: internal error: %s\n", e.what());
    } catch (...) {
      std::fputs("error: internal error: unknown exception\n", stderr);
    }
    // Reached only from the two handlers, since the try block returns. print_error gives 1 too, so
    // a thrown error and a reported one have the same exit code.
    return 1;
  }
  std::fprintf(stderr, "unknown command: %s\n", argv[1]);
  return usage();
}
