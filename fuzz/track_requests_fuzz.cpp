// The read-only track requests through the request entry, each input in a fresh data
// directory. Byte 0 picks the method; byte 1 what the directory holds besides nothing
// (% 3: nothing, the file part as a learned track file of the request's game, the file part
// gzip-wrapped as that game's stored track pack); then the params as JSON text (a text that
// does not parse is passed as a JSON string), a NUL byte and the file part.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge/params.h"
#include "fuzz_data_dir.h"
#include "fuzz_input.h"
#include "log/log.h"
#include "model/game_id.h"
#include "track/library/track_library.h"
#include "track/pack/track_pack_cache.h"
#include "track/world/world_store.h"

namespace model = varnell_core::model;

namespace bridge = varnell_core::bridge;
namespace json = varnell_core::json;
namespace track = varnell_core::track;

namespace {

constexpr std::string_view kMethods[] = {"track_map",        "track_json",      "track_catalog",
                                         "track_pack_needs", "track_pack_info", "track_world_info"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Skipped files are logged; the records are built but not printed.
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view method = kMethods[data[0] % std::size(kMethods)];
  const int holds = data[1] % 3;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t nul = rest.find('\0');
  const std::string_view params_text = rest.substr(0, nul);
  const std::string_view file = nul == std::string_view::npos ? "" : rest.substr(nul + 1);

  auto parsed = json::parse(params_text);
  const json::Value params =
      parsed ? std::move(parsed).value() : json::Value(std::string(params_text));
  const auto game = bridge::request_game(params);

  const varnell_fuzz::FreshDataDir dir;
  if (holds == 1) {
    dir.write(track::library::learned_track_dir(dir.path(), game).lexically_relative(dir.path()) /
                  "fuzz.json",
              file);
  } else if (holds == 2) {
    const auto stream = varnell_fuzz::gzip_wrapped(
        {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, 6);
    if (!stream) return 0;
    dir.write(track::pack::track_pack_path(dir.path(), varnell_core::model::game_id_str(game))
                  .lexically_relative(dir.path()),
              {reinterpret_cast<const char*>(stream->data()), stream->size()});
  }
  // The caches key on the directory; emptied so nothing carries over between inputs.
  track::pack::clear_track_pack_cache();
  track::world::clear_world_cache();
  const auto outcome = bridge::bridge_call(method, params, dir.path(), {});
  switch (outcome.kind) {
    case bridge::BridgeOutcome::Kind::Value: (void)json::dump(outcome.value); break;
    case bridge::BridgeOutcome::Kind::Error:
      if (outcome.error.empty()) __builtin_trap();
      break;
    case bridge::BridgeOutcome::Kind::NotHandled: __builtin_trap();
  }
  track::pack::clear_track_pack_cache();
  track::world::clear_world_cache();
  return 0;
}
