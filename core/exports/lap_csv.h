#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exports/export_context.h"
#include "exports/ld_channels.h"

// The CSV lap export: a first line naming the game, car and track, the headings, then one
// line per trace point of every lap; LF line ends, no byte-order mark. Pure functions; any
// thread.
namespace varnell_core::exports {

// RFC 4180 quoting: a text holding a comma, a double quote, CR or LF is enclosed in double
// quotes with each double quote doubled; any other text is returned unchanged.
std::string csv_escape(std::string_view text);

// The columns are "Lap", "Time (s)" and the union of the laps' channels through the export
// channel table (the first lap's in trace order, then channels only later laps carry; a
// channel's texts and scale from its first occurrence). A lap without a channel, or a value
// that is not finite, leaves its cell empty. A game, car or track text that a spreadsheet
// would read as a formula (its first character "=", "+", "-", "@", tab or CR) is written
// with a leading "'".
std::string laps_to_csv(const ExportContext& context, std::span<const ExportedLap> laps);

// The same text written lap by lap, so that a caller holds one decoded trace at a time: each
// lap's trace offered to `add_channels`, then to `write_lap`, in export order; the channels of
// every lap may be added first, or each lap's just before its rows. Rows written before a lap
// brought a channel get its empty cells from `finish`, which then lays the text out once
// more. Owned by one thread.
class LapCsvWriter {
 public:
  explicit LapCsvWriter(const ExportContext& context);
  void add_channels(const analysis::LapTrace& trace);
  void write_lap(const session::records::LapSummary& summary, const analysis::LapTrace& trace);
  std::string finish();

 private:
  // The rows from `begin` up to the next lap's, written with `columns` channel cells each.
  struct WrittenRows {
    std::size_t begin = 0;
    std::size_t columns = 0;
  };
  void headings();
  void widen_written_rows();
  std::vector<LdChannel> channels_;
  bool headed_ = false;
  std::size_t first_lines_ = 0;  // the first line and "Lap,Time (s)"
  std::vector<WrittenRows> written_;
  std::string out_;
};

}  // namespace varnell_core::exports
