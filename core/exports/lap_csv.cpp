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

// The headings of `channels` after "Lap,Time (s)", and the line's end.
void append_headings(std::string& out, const std::vector<LdChannel>& channels) {
  for (const LdChannel& channel : channels) {
    out += ',';
    // A channel id from an imported session can be any text, as the first line's can.
    out += formula_safe(channel.unit.empty() ? channel.name
                                             : channel.name + " (" + channel.unit + ")");
  }
  out += '\n';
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
           "\nLap,Time (s)") {
  first_lines_ = out_.size();
}

void LapCsvWriter::add_channels(const analysis::LapTrace& trace) {
  add_new_channels(channels_, trace);
}

void LapCsvWriter::headings() {
  if (headed_) return;
  headed_ = true;
  append_headings(out_, channels_);
}

void LapCsvWriter::write_lap(const session::records::LapSummary& summary,
                             const analysis::LapTrace& trace) {
  headings();
  written_.push_back({out_.size(), channels_.size()});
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

// The headings and the rows again, every row of a lap written before its last channels came
// ending in their empty cells: the text the laps give with all channels added first.
void LapCsvWriter::widen_written_rows() {
  const std::size_t all = channels_.size();
  if (std::none_of(written_.begin(), written_.end(),
                   [all](const WrittenRows& rows) { return rows.columns < all; }))
    return;
  // Lap k's rows end where the next lap's begin, the last lap's at the text's end.
  const auto rows_end = [&](std::size_t k) {
    return k + 1 < written_.size() ? written_[k + 1].begin : out_.size();
  };
  std::size_t cells = 0;
  for (std::size_t k = 0; k < written_.size(); ++k) {
    const std::size_t end = rows_end(k);
    const auto lines = std::count(out_.begin() + static_cast<std::ptrdiff_t>(written_[k].begin),
                                  out_.begin() + static_cast<std::ptrdiff_t>(end), '\n');
    cells += static_cast<std::size_t>(lines) * (all - written_[k].columns);
  }
  std::string text;
  text.reserve(out_.size() + cells + 64 * all);
  text.append(out_, 0, first_lines_);
  append_headings(text, channels_);
  for (std::size_t k = 0; k < written_.size(); ++k) {
    const std::size_t end = rows_end(k);
    const std::size_t missing = all - written_[k].columns;
    if (missing == 0) {
      text.append(out_, written_[k].begin, end - written_[k].begin);
      continue;
    }
    // A row holds numbers only, so each line end is a row's end.
    for (std::size_t at = written_[k].begin; at < end;) {
      const std::size_t line_end = out_.find('\n', at);
      text.append(out_, at, line_end - at);
      text.append(missing, ',');
      text += '\n';
      at = line_end + 1;
    }
  }
  out_ = std::move(text);
  written_.clear();
}

std::string LapCsvWriter::finish() {
  headings();
  widen_written_rows();
  return std::move(out_);
}

}  // namespace varnell_core::exports
