#include "exports/lap_csv.h"

#include <algorithm>
#include <vector>

#include "exports/export_number.h"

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

// Adds the lap's channels that `out` lacks: each id once, in the order of first appearance.
void add_new_channels(std::vector<LdChannel>& out, const analysis::LapTrace& trace) {
  std::vector<std::string_view> ids;
  for (const auto& channel : trace.channels) {
    bool known = false;
    for (const LdChannel& have : out) known = known || have.id == channel.id;
    for (std::string_view id : ids) known = known || id == channel.id;
    if (!known) ids.push_back(channel.id);
  }
  for (LdChannel& channel : ld_channel_table(ids)) out.push_back(std::move(channel));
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
  LapCsvWriter writer(context);
  for (const ExportedLap& lap : laps) writer.add_channels(lap.trace);
  for (const ExportedLap& lap : laps) writer.write_lap(lap.summary, lap.trace);
  return writer.finish();
}

LapCsvWriter::LapCsvWriter(const ExportContext& context)
    : out_("# Varnell lap export," + formula_safe(context.game) + "," +
           formula_safe(context.car_name) + "," + formula_safe(context.track_name) +
           "\nLap,Time (s)") {}

void LapCsvWriter::add_channels(const analysis::LapTrace& trace) {
  add_new_channels(channels_, trace);
}

void LapCsvWriter::headings() {
  if (headed_) return;
  headed_ = true;
  for (const LdChannel& channel : channels_) {
    out_ += ',';
    // A channel id from an imported session can be any text, as the first line's can.
    out_ += formula_safe(channel.unit.empty() ? channel.name
                                              : channel.name + " (" + channel.unit + ")");
  }
  out_ += '\n';
}

void LapCsvWriter::write_lap(const session::records::LapSummary& summary,
                             const analysis::LapTrace& trace) {
  headings();
  std::vector<const std::vector<float>*> columns(channels_.size());
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    columns[c] = nullptr;
    for (const auto& channel : trace.channels) {
      if (channel.id == channels_[c].id) {
        columns[c] = &channel.values;
        break;
      }
    }
  }
  // Each row is laid out in a buffer that holds the longest row, then appended at once.
  const std::string number = std::to_string(summary.number);
  std::vector<char> row(number.size() + (channels_.size() + 1) * (kMaxExportNumberChars + 1) + 1);
  for (std::size_t i = 0; i < trace.time.size(); ++i) {
    char* at = std::copy(number.begin(), number.end(), row.data());
    *at++ = ',';
    at = write_export_number(at, trace.time[i] / 1000.0f);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      *at++ = ',';
      const std::vector<float>* values = columns[c];
      if (values != nullptr && i < values->size())
        at = write_export_number(at, (*values)[i] * channels_[c].scale);
    }
    *at++ = '\n';
    out_.append(row.data(), at);
  }
}

std::string LapCsvWriter::finish() {
  headings();
  return std::move(out_);
}

}  // namespace varnell_core::exports
