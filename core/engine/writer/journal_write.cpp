/*
 * Writes storage messages as compact journal JSON by appending directly to one string.
 * write_journal walks the queue and calls write_storage_msg for each message, which opens the
 * variant's object with its id, adds the remaining members and closes both braces at the end.
 * Small records come as finished JSON from their own serializers, while sample and trace blobs are
 * encoded first and then spelled out byte by byte. The member names and the array shapes must stay
 * in step with the journal's reader.
 */
#include <array>
#include <span>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "engine/writer/journal.h"
#include "json/json.h"
#include "storage/samples/samples_blob.h"

namespace varnell_core::engine::writer {
namespace {

// The decimal texts of 0..255, so that a blob of a few hundred kilobytes is appended byte by
// byte without formatting.
const std::array<std::string, 256>& byte_texts() {
  // Built on the first call and then shared; initialisation of a local static is thread-safe, so
  // writers on different threads can use it.
  static const std::array<std::string, 256> kTexts = [] {
    std::array<std::string, 256> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::to_string(i);
    return t;
  }();
  return kTexts;
}

void append_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  const auto& texts = byte_texts();
  // A byte takes at most three digits and a comma, plus two brackets for the array: 255 twice
  // reserves 10 and uses 9, so the appends below never reallocate.
  out.reserve(out.size() + bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += texts[bytes[i]];
  }
  out += ']';
}

// Opens the variant's object with its first member, the id: `{"Race":{"id":"..."`.
void open_variant(std::string& out, std::string_view variant, std::string_view id) {
  // Leaves two objects open; the caller must finish with two closing braces. The variant is
  // written unescaped and so has to be a plain name, while the id is escaped.
  out += "{\"";
  out += variant;
  out += "\":{\"id\":";
  json::append_escaped(out, id);
}

// The key of a member after the first: `,"key":`.
void append_key(std::string& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

void append_text_field(std::string& out, std::string_view key, std::string_view text) {
  append_key(out, key);
  json::append_escaped(out, text);
}

// The members of a lap after its id.
void append_lap(std::string& out, const Lap& lap) {
  append_key(out, "lap");
  out += session::records::serialize_lap_summary(lap.lap);
  append_key(out, "completed_ms");
  out += std::to_string(lap.completed_ms);
  append_key(out, "samples");
  std::vector<std::uint8_t> samples;
  if (lap.samples) samples = storage::samples::encode_lap_samples(*lap.samples);
  // An empty buffer covers both a lap without samples and samples that did not encode, and both
  // become null.
  if (samples.empty()) {
    out += "null";
  } else {
    append_bytes(out, samples);
  }
  append_key(out, "trace");
  std::vector<std::uint8_t> trace;
  if (lap.trace) trace = analysis::encode_lap_trace(lap.trace->first);
  // When the trace blob is empty the analysis is left out as well, since the pair is written whole
  // or as null.
  if (trace.empty()) {
    out += "null";
  } else {
    out += '[';
    append_bytes(out, trace);
    out += ',';
    out += analysis::write_lap_analysis_json(lap.trace->second);
    out += ']';
  }
}

}  // namespace

Status<> write_storage_msg(const StorageMsg& message, std::string& out) {
  // The refusals come before anything is appended, which is what keeps the output unchanged on
  // failure.
  if (std::holds_alternative<Barrier>(message))
    return fail("the enum variant StorageMsg::Barrier cannot be serialized");
  if (std::holds_alternative<Snapshot>(message))
    return fail("the enum variant StorageMsg::Snapshot cannot be serialized");
  if (std::holds_alternative<Retry>(message)) {
    out += "\"Retry\"";
    return Unit{};
  }
  std::visit(
      [&out](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Race>) {
          open_variant(out, "Race", m.id);
          append_key(out, "update");
          out += session::records::race_update_json(m.update);
        } else if constexpr (std::is_same_v<T, Context>) {
          open_variant(out, "Context", m.id);
          append_key(out, "context");
          out += context::serialize_session_context(m.context);
        } else if constexpr (std::is_same_v<T, Session>) {
          open_variant(out, "Session", m.id);
          append_key(out, "car_code");
          out += std::to_string(m.car_code);
          append_text_field(out, "car_name", m.car_name);
          append_key(out, "category");
          if (m.category) {
            json::append_escaped(out, *m.category);
          } else {
            out += "null";
          }
          append_text_field(out, "track", m.track);
        } else if constexpr (std::is_same_v<T, Lap>) {
          open_variant(out, "Lap", m.id);
          append_lap(out, m);
        } else if constexpr (std::is_same_v<T, Recording>) {
          open_variant(out, "Recording", m.id);
          append_text_field(out, "path", m.path);
        } else if constexpr (std::is_same_v<T, Track>) {
          open_variant(out, "Track", m.id);
          append_text_field(out, "name", m.name);
        } else if constexpr (std::is_same_v<T, End>) {
          open_variant(out, "End", m.id);
        } else {
          // Returns before the closing braces are added, since nothing was opened for these types.
          return;  // the requests, answered above
        }
        // Closes the variant's fields and then the object that carries its tag.
        out += "}}";
      },
      message);
  return Unit{};
}

Result<std::string> write_journal(const std::deque<StorageMsg>& queue) {
  std::string out = "[";
  bool first = true;
  for (const auto& message : queue) {
    if (!first) out += ',';
    first = false;
    // A failure returns at once, and the partly built array is dropped with the local string.
    VARNELL_TRY(write_storage_msg(message, out));
  }
  out += ']';
  return out;
}

}  // namespace varnell_core::engine::writer
