// varnell-devtools clips
//
// The names of every recorded clip, as the clip table (data/voice/clips.tsv), its generator
// and its tests know them: {"engineer":[the 49 callout ids in catalogue order],"max":[Max's
// phrases, comments, then each number family's values in order]}, one line; exit 0. Any
// argument is a usage error, exit 2.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "engineer/queue/clip_catalogue.h"
#include "json/json.h"
#include "max/vocabulary.h"
#include "output.h"

namespace varnell_devtools {

int run_clips(Args args) {
  if (!args.empty()) return usage_error("usage: varnell-devtools clips\n", "");
  using namespace varnell_core;
  json::Writer out;
  out.begin_object();
  out.key("engineer").begin_array();
  for (const auto& clip : engineer::queue::kClipCatalogue) out.string(clip.id);
  out.end_array();
  out.key("max").begin_array();
  for (const std::string& name : max::max_clip_names()) out.string(name);
  out.end_array();
  out.end_object();
  const std::string line = out.take();
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace varnell_devtools
