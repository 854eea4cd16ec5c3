/*
 * Loads libpcap at run time and hands out its functions as one all-or-nothing table. The first
 * request does the loading, and its result, table or error text, is kept for the requests after
 * it.
 */
#include "pcap_library.h"

#include <optional>

#include "platform/shared_library.h"

namespace varnell_devtools {
namespace {

constexpr const char* kSoname = "libpcap.so.0.8";

struct Loaded {
  std::optional<PcapFunctions> functions;
  std::string error;
};

Loaded load() {
  auto library = varnell_core::platform::SharedLibrary::open(kSoname);
  if (!library) return {std::nullopt, library.error()};
  PcapFunctions f{};
  if (!library->resolve("pcap_open_offline", f.open_offline) ||
      !library->resolve("pcap_datalink", f.datalink) ||
      !library->resolve("pcap_next_ex", f.next_ex) || !library->resolve("pcap_geterr", f.geterr) ||
      !library->resolve("pcap_close", f.close))
    return {std::nullopt, std::string(kSoname) + " lacks a function"};
  return {f, ""};
}

}  // namespace

const PcapFunctions* pcap_functions(std::string& error) {
  // Initialised once, even when threads race to the first call; a failed load is not tried again.
  static const Loaded kLoaded = load();
  error = kLoaded.error;
  return kLoaded.functions ? &*kLoaded.functions : nullptr;
}

}  // namespace varnell_devtools
