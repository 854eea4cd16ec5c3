#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The committed clip table data/voice/clips.tsv: a header line "clip<TAB>en<TAB>pt-BR", then
// one row per clip: its id (lower-case letters, digits and "_", at most 64) and its text in
// each language, none empty; ids unique.
namespace varnell_voicegen {

struct ClipRow {
  std::string id;
  std::string en;
  std::string pt_br;
};

// The rows in table order, or "clips table line N: ..." for the first bad line.
varnell_core::Result<std::vector<ClipRow>> read_clip_table(std::string_view text);

}  // namespace varnell_voicegen
