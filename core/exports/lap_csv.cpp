#include "exports/lap_csv.h"

#include <vector>

#include "exports/export_number.h"
#include "exports/ld_channels.h"

namespace varnell_core::exports {
namespace {

// Texts from an imported session reach a spreadsheet's cells: a leading "'" keeps one that
// starts like a formula as plain text.
std::string formula_safe(std::string_view text) {
  if (!text.empty()) {
    switch (text.front()) {
      case '=':
      case '+':
      case '-':
      case '@':
      case '\t':
      case '\r': return csv_escape("'" + std::string(text));
    }
  }
  return csv_escape(text);
}

// The export channels: each id once, in the order of first appearance over the laps.
std::vector<LdChannel> union_of_channels(std::span<const ExportedLap> laps) {
  std::vector<LdChannel> out;
  for (const ExportedLap& lap : laps) {
    std::vector<std::string_view> ids;
    for (const auto& channel : lap.trace.channels) {
      bool known = false;
      for (const LdChannel& have : out) known = known || have.id == channel.id;
      for (std::string_view id : ids) known = known || id == channel.id;
      if (!known) ids.push_back(channel.id);
    }
    for (LdChannel& channel : ld_channel_table(ids)) out.push_back(std::move(channel));
  }
  return out;
}

}  // namespace

std::string csv_escape(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string laps_to_csv(const ExportContext& context, std::span<const ExportedLap> laps) {
  const std::vector<LdChannel> channels = union_of_channels(laps);
  std::string out = "# Varnell lap export," + formula_safe(context.game) + "," +
                    formula_safe(context.car_name) + "," + formula_safe(context.track_name) +
                    "\nLap,Time (s)";
  for (const LdChannel& channel : channels) {
    out += ',';
    out +=
        csv_escape(channel.unit.empty() ? channel.name : channel.name + " (" + channel.unit + ")");
  }
  out += '\n';

  std::vector<const std::vector<float>*> columns(channels.size());
  for (const ExportedLap& lap : laps) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
      columns[c] = nullptr;
      for (const auto& channel : lap.trace.channels) {
        if (channel.id == channels[c].id) {
          columns[c] = &channel.values;
          break;
        }
      }
    }
    const std::string number = std::to_string(lap.summary.number);
    for (std::size_t i = 0; i < lap.trace.time.size(); ++i) {
      out += number;
      out += ',';
      out += format_export_number(lap.trace.time[i] / 1000.0f);
      for (std::size_t c = 0; c < channels.size(); ++c) {
        out += ',';
        const std::vector<float>* values = columns[c];
        if (values != nullptr && i < values->size())
          out += format_export_number((*values)[i] * channels[c].scale);
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace varnell_core::exports
