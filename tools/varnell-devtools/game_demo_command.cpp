// demo --game GAME [--steps N] [--dump DIR]: N steps (default 60) of one game's demo
// through that game's own parser; prints {"game","steps","frames","last"}, `last` the last
// frame in decode's form (null when none). --dump writes what each step produced, for
// decode: a UDP game's datagrams as DIR/<step>-<j>.bin (from 1, five digits, in sending
// order; AC's handshake answer of the start as 00000-00001.bin), a shared-memory game's
// pages as DIR/<step>-<page>.bin.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "frame_json.h"
#include "games/demo/game_demo.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "util/atomic_file.h"

namespace model = varnell_core::model;

namespace varnell_devtools {
namespace {

namespace game_demo = varnell_core::games::demo;
using varnell_core::model::GameId;

constexpr std::string_view kGameDemoUsage =
    "usage: varnell-devtools demo --game GAME [--steps N] [--dump DIR]\n"
    "       (GAME one of f1 forza fh ac acc acevo ams2 lmu iracing; GT7: demo without --game)\n";
constexpr std::uint64_t kMaxDemoSteps = 10'000'000;
// Up to this limit the step numbers in the file names have equal width, so sorting by name gives
// the order of the steps.
constexpr std::uint64_t kMaxDumpSteps = 99'999;  // five digits

// Pads to at least five digits: 7 becomes "00007". A longer number is not cut.
std::string five_digits(std::uint64_t n) {
  char text[24];  // the widest 64-bit number and its end
  std::snprintf(text, sizeof text, "%05llu", static_cast<unsigned long long>(n));
  return text;
}

bool write_demo_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The length is passed along, so zero bytes inside a datagram or page do not end the text.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return varnell_core::util::write_file_atomic(path, text, 0).ok();
}

}  // namespace

int run_game_demo(Args args) {
  std::optional<GameId> game;
  std::uint64_t steps = 60;
  std::optional<std::filesystem::path> dump;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (i + 1 >= args.size()) return usage_error(kGameDemoUsage, "");
    const std::string_view value = args[++i];
    // A second --game or --dump fails this kind of test and ends in the usage error below; a
    // repeated --steps simply replaces the earlier number.
    if (arg == "--game" && !game) {
      auto id = varnell_core::model::game_id_from_text(value);
      if (!id || *id == GameId::Gt7) return usage_error(kGameDemoUsage, "");
      game = *id;
    } else if (arg == "--steps") {
      if (!read_number_option(value, steps, std::uint64_t{1}, kMaxDemoSteps))
        return usage_error(kGameDemoUsage, "");
    } else if (arg == "--dump" && !dump) {
      dump = std::filesystem::path(value);
    } else {
      return usage_error(kGameDemoUsage, "");
    }
  }
  if (!game) return usage_error(kGameDemoUsage, "");
  // Checked after the loop because --steps and --dump may come in either order, and before the
  // directory is created.
  if (dump && steps > kMaxDumpSteps) return print_error("--dump takes at most 99999 steps");

  auto state = game_demo::start_game_demo(*game);
  if (dump) {
    std::error_code ec;
    std::filesystem::create_directories(*dump, ec);
    if (ec) return print_error("cannot create " + dump->string() + ": " + ec.message());
    // Step number 00000 puts the handshake answer ahead of the datagrams of step 1 when the files
    // are sorted by name.
    if (*game == GameId::Ac &&
        !write_demo_file(*dump / "00000-00001.bin", game_demo::demo_ac_handshake_answer()))
      return print_error("cannot write to " + dump->string());
  }
  std::uint64_t frames = 0;
  std::optional<varnell_core::games::GameFrame> last;
  for (std::uint64_t n = 1; n <= steps; ++n) {
    game_demo::DemoWrites writes;
    // Without --dump a null pointer is passed, and writes stays empty and unused.
    auto step_frames = game_demo::demo_game_tick(state, dump ? &writes : nullptr);
    frames += step_frames.size();
    // A step may give no frame; the last one from an earlier step is then kept. Moving it out is
    // fine because step_frames ends with this step and its size has already been added.
    if (!step_frames.empty()) last = std::move(step_frames.back());
    if (!dump) continue;
    bool ok = true;
    // The second datagram of step 12 becomes 00012-00002.bin. Once a write fails, ok stops the
    // remaining writes of the step, and the command ends after the loops.
    for (std::size_t j = 0; j < writes.datagrams.size(); ++j)
      ok = ok && write_demo_file(*dump / (five_digits(n) + "-" + five_digits(j + 1) + ".bin"),
                                 writes.datagrams[j]);
    for (const auto& [page, bytes] : writes.pages)
      ok = ok && write_demo_file(*dump / (five_digits(n) + "-" + page + ".bin"), bytes);
    if (!ok) return print_error("cannot write to " + dump->string());
  }

  varnell_core::json::Writer out;
  out.begin_object();
  out.key("game").string(varnell_core::model::game_id_str(*game));
  out.key("steps").uinteger(steps);
  out.key("frames").uinteger(frames);
  out.key("last");
  // A last frame exists only when frames is at least 1, so the subtraction cannot wrap. The number
  // is the frame's position from 0: with 60 frames in all it is 59.
  if (last)
    write_frame(out, static_cast<std::size_t>(frames - 1), *last);
  else
    out.null();
  out.end_object();
  std::fwrite(out.text().data(), 1, out.text().size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace varnell_devtools
