#include "storage/multilap/multilap_query.h"

#include <array>
#include <string_view>

#include "json/record.h"

namespace varnell_core::storage::multilap {

namespace {

constexpr std::array<std::string_view, 2> kAlignments = {"distance", "time"};

constexpr std::array<std::string_view, 2> kSelectionKeys = {"sessionId", "lapId"};
constexpr json::RecordShape kSelectionShape{"struct LapSelection", kSelectionKeys,
                                            json::ArrayLength::Exact, json::UnknownKeys::Refuse};

constexpr std::array<std::string_view, 3> kQueryKeys = {"laps", "channels", "alignment"};
constexpr json::RecordShape kQueryShape{"struct MultiLapQuery", kQueryKeys,
                                        json::ArrayLength::Exact, json::UnknownKeys::Refuse};

Alignment read_alignment(const json::Node& node) {
  return json::as_enum(node, kAlignments) == 0 ? Alignment::Distance : Alignment::Time;
}

std::vector<LapSelection> read_selections(const json::Node& node) {
  return json::as_array(node, read_lap_selection);
}

std::vector<std::string> read_channels(const json::Node& node) {
  return json::as_array(node, json::as_string);
}

}  // namespace

std::string_view alignment_text(Alignment alignment) {
  return kAlignments[alignment == Alignment::Distance ? 0 : 1];
}

LapSelection read_lap_selection(const json::Node& node) {
  const json::Record r(node, kSelectionShape);
  LapSelection s;
  r.read(0, s.sessionId, json::as_string);
  r.read(1, s.lapId, json::as_string);
  r.require({0, 1});
  return s;
}

MultiLapQuery read_multilap_query(const json::Node& node) {
  const json::Record r(node, kQueryShape);
  MultiLapQuery q;
  r.read(0, q.laps, read_selections);
  r.read(1, q.channels, read_channels);
  r.read(2, q.alignment, read_alignment);
  r.require({0, 1, 2});
  return q;
}

Result<MultiLapQuery> parse_multilap_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_multilap_query));
}

}  // namespace varnell_core::storage::multilap
