// The setup readers: byte 0 picks the saved setup, the session setup or the `setup_update`
// patch; the rest is the text (see record_input.h). A setup that passes writes a text, and
// a value form, that read back to the same setup; a refused patch has a text.
#include <cstdint>

#include "json/json.h"
#include "record_input.h"
#include "storage/setups/setup_records.h"

namespace json = varnell_core::json;
namespace setups = varnell_core::storage::setups;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::record_input(data, size);
  if (!input) return 0;
  switch (input->pick % 3) {
    case 0: {
      auto setup = setups::parse_saved_setup(input->text);
      if (!setup) {
        if (setup.error().empty()) __builtin_trap();
        break;
      }
      auto again = setups::parse_saved_setup(setups::write_saved_setup_json(*setup));
      if (!again || !(*again == *setup)) __builtin_trap();
      auto from_value = setups::parse_saved_setup(json::dump(setups::saved_setup_value(*setup)));
      if (!from_value || !(*from_value == *setup)) __builtin_trap();
      break;
    }
    case 1: {
      auto setup = setups::parse_session_setup(input->text);
      if (!setup) {
        if (setup.error().empty()) __builtin_trap();
        break;
      }
      auto again = setups::parse_session_setup(setups::write_session_setup_json(*setup));
      if (!again || !(*again == *setup)) __builtin_trap();
      break;
    }
    default: {
      auto patch = setups::parse_setup_patch(input->value);
      if (!patch && patch.error().empty()) __builtin_trap();
    }
  }
  return 0;
}
