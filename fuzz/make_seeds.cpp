// fuzz_make_seeds SOURCE_DIR CORPUS_DIR: writes the seed inputs the encoders make (GT7
// datagrams, contexts, lap analyses, surface texts, trace and samples blobs, pack and world
// documents, a racetrack CSV, track requests, F1, Forza, Assetto Corsa and AMS2 demo
// datagrams, AMS2 datagram streams, "$pcars2$" copies, LMU blocks and plugin pairs,
// recorded frames and recording files, iRacing memory images and session-info texts, the
// ACC, Assetto Corsa and AC EVO demo pages, the ACC broadcasting demo messages,
// shared-session files, backup database rows, shared-session import bytes and the request
// and stored record texts) into CORPUS_DIR/<target>/. Run by scripts/make_fuzz_seeds.sh;
// the output is committed under fuzz/corpus/.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ams2_datagram_stream.h"
#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "codec/base64.h"
#include "codec/gzip.h"
#include "context/session_context.h"
#include "datagram_stream.h"
#include "engine/writer/journal.h"
#include "games/ac/ac_udp.h"
#include "games/ac/demo/ac_demo_packets.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "games/acevo/demo/acevo_demo_pages.h"
#include "games/ams2/ams2_tread.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/forza/forza_packet.h"
#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/lmu/lmu_layout.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "lmu_patches.h"
#include "page_set.h"
#include "recorder/file/recording_writer.h"
#include "recorder/frame/recorded_frame.h"
#include "session/records/race_records.h"
#include "share/session_file.h"
#include "storage/samples/samples_blob.h"
#include "storage/setups/setup_records.h"
#include "support/circuit_csv.h"
#include "support/full_game_frame.h"
#include "support/gt7_sample_packet.h"
#include "support/iracing_images.h"
#include "support/lmu_images.h"
#include "support/report_laps.h"
#include "track/geometry/surface_grid.h"
#include "track/geometry/track_record.h"
#include "track/pack/pack_document.h"
#include "track/world/world_circuits.h"
#include "track/world/world_document.h"

namespace fs = std::filesystem;
namespace vc = varnell_core;
using vc::gt7::protocol::raw::PacketType;

namespace {

// Set once by main before it calls the writers. put and recordings both build their output paths
// from it, so a writer called earlier would create its folders relative to the working directory.
fs::path g_root;

// Writes one seed as CORPUS_DIR/target/file. The folder is made on demand, and an existing file of
// the same name is replaced, so a repeated run refreshes the corpus in place. Seeds that are no
// longer generated stay on disk, because nothing here deletes them.
void put(std::string_view target, std::string_view file, std::span<const std::uint8_t> bytes) {
  const fs::path dir = g_root / target;
  fs::create_directories(dir);
  // Binary mode keeps the bytes exactly as given on platforms that would otherwise translate line
  // endings.
  std::ofstream out(dir / file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Views the text as bytes and hands it to put without a copy. The length comes from the view, so
// embedded NUL bytes are written and no terminating NUL is added.
void put_text(std::string_view target, std::string_view file, std::string_view text) {
  put(target, file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A control byte followed by the bytes.
std::vector<std::uint8_t> with_control(std::uint8_t control, std::span<const std::uint8_t> bytes) {
  // The braces make a one-element vector that holds the control value. With parentheses the value
  // would be taken as a length.
  std::vector<std::uint8_t> out{control};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Builds the sample packet of one layout with the given id, before any enciphering. A size of 0
// keeps the encoder's own length; another size cuts the datagram or pads it with zeros, as the
// 350-byte tilde seed needs.
std::vector<std::uint8_t> plain_datagram(PacketType type, std::int32_t id, std::size_t size = 0) {
  auto packet = varnell_test::gt7_sample_packet(type);
  packet.packet_id = id;
  auto bytes = vc::gt7::protocol::raw::encode_demo_packet(packet);
  if (size) bytes.resize(size, 0);
  return bytes;
}

// Session writer journals: a session with two laps (real blobs) and its end, and the
// shapes the reader also takes (the array form, "Retry" as an object).
void storage_journals() {
  namespace w = vc::engine::writer;
  // The queue is filled in the order of a session's life: the session and its context first, then
  // its laps, events and renames, and the end last. Every message carries the same id, "s-one",
  // which ties them together.
  std::deque<w::StorageMsg> queue;
  queue.push_back(w::Session{"s-one", 210, "Car", std::string("Gr.4"), "Track"});
  vc::context::SessionContext context;
  context.gameId = vc::model::GameId::Gt7;
  queue.push_back(w::Context{"s-one", context});
  for (int number = 1; number <= 2; ++number) {
    w::Lap lap;
    lap.id = "s-one";
    lap.lap.lapId = "lap-" + std::to_string(number);
    lap.lap.number = number;
    // The two laps differ by 1 ms in time and in completion time: lap 1 takes 90,001 ms and lap 2
    // takes 90,002 ms.
    lap.lap.timeMs = 90'000 + number;
    lap.completed_ms = 1'767'225'600'000 + number;
    std::vector<vc::model::LapSample> samples(40);
    vc::analysis::LapTrace trace;
    trace.channels.push_back({"car.speed", {}});
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Samples lie about 16.7 ms apart, near 60 per second, so the last of the 40 is at roughly
      // 650 ms. The trace's time and speed are pushed in the same pass, which keeps both at one
      // value per sample.
      samples[i].t = static_cast<float>(i) * 16.666f;
      samples[i].speed = 40.0f + static_cast<float>(i);
      trace.time.push_back(samples[i].t);
      trace.channels[0].values.push_back(samples[i].speed);
    }
    // The samples may be moved away here because the trace has already copied the times and speeds
    // it needs from them.
    lap.samples = std::move(samples);
    lap.trace = vc::storage::laps::LapDetail{std::move(trace), vc::analysis::LapAnalysis{}};
    queue.push_back(std::move(lap));
  }
  vc::session::records::RaceUpdate update;
  update.events.push_back(vc::session::records::new_race_event(
      vc::session::records::SessionEventKind::LapCompleted, 1'767'225'600'000, 1,
      std::string("lap-1"), 2u, std::nullopt, std::nullopt, true));
  queue.push_back(w::Race{"s-one", update});
  queue.push_back(w::Recording{"s-one", "/data/recordings/session-1.gt7rec"});
  queue.push_back(w::Track{"s-one", "Spa"});
  queue.push_back(w::End{"s-one"});
  put_text("storage_journal", "session", *w::write_journal(queue));
  // One array holds messages in several spellings: fields by position or by name, "Retry" as a
  // bare string or as an object with null. The named Session leaves out the field that the
  // positional one gives as null and adds an unknown "x", and the named Track gives its name
  // before its id.
  put_text("storage_journal", "shapes",
           R"([{"Retry":null},"Retry",{"Session":["s",1,"c",null,"t"]},)"
           R"({"Session":{"id":"s","car_code":1,"car_name":"c","track":"t","x":[1]}},)"
           R"({"End":["s"]},{"Track":{"name":"n","id":"s"}}])");
}

void gt7_datagrams() {
  // The layout index goes into the low bits of the control byte. The four layouts have indexes 0
  // to 3, so the flags 4 and 0x20 can be or-ed on top without disturbing it.
  const auto index = [](PacketType t) {
    return static_cast<std::uint8_t>(vc::gt7::protocol::raw::packet_type_index(t));
  };
  for (PacketType type : vc::gt7::protocol::raw::kPacketTypes) {
    // As received: enciphered by the console.
    const auto sent =
        vc::gt7::protocol::decrypt::encrypt_packet(plain_datagram(type, 100), type, 7919);
    put("gt7_datagram", "received_" + std::string(vc::gt7::protocol::raw::packet_type_text(type)),
        with_control(index(type), sent));
  }
  // Plain text enciphered by the target: a tilde layout of an odd size, and two C packets
  // with ids 5 and 7 (a step of 2).
  put("gt7_datagram", "plain_tilde_350",
      with_control(4 | index(PacketType::Tilde), plain_datagram(PacketType::Tilde, 9, 350)));
  // Both packets have the same layout and so the same length. They are joined back to back with no
  // length or separator between them.
  auto two = plain_datagram(PacketType::C, 5);
  const auto second = plain_datagram(PacketType::C, 7);
  two.insert(two.end(), second.begin(), second.end());
  put("gt7_datagram", "plain_two_C", with_control(0x20 | 4 | index(PacketType::C), two));
}

void session_contexts() {
  using namespace vc::context;
  // Three contexts of decreasing detail: one built from telemetry values with its class, session
  // type and fuel unit filled in, one made from the few fields of a legacy record with an empty
  // car name, and one left at its defaults.
  auto ctx = telemetry_context(vc::model::GameId::Gt7, 3291, "Car", "Circuit", "track-1");
  set_vehicle_class(ctx, vc::model::GameId::Gt7, "Gr.3");
  ctx.sessionType = SessionType::Race;
  ctx.fuelUnit = FuelUnit::Litres;
  put_text("session_context", "telemetry.json", serialize_session_context(ctx));
  put_text("session_context", "legacy.json",
           serialize_session_context(legacy_context(24, "", "GT7", "Spa")));
  put_text("session_context", "default.json", serialize_session_context(SessionContext{}));
}

// Makes a regular synthetic lap with one point every 50 ms and every 2 m. Other seeds rely on its
// length: 60 points end at 59 * 50 = 2,950 ms and 20 points end at 950 ms, and most callers pass
// exactly that as the lap time.
vc::analysis::LapTrace sample_trace(std::size_t points) {
  vc::analysis::LapTrace trace;
  std::vector<float> distance, speed, brake, throttle, steering, gear;
  for (std::size_t i = 0; i < points; ++i) {
    const float t = 50.0f * static_cast<float>(i);
    // Each run of 20 points, one second, has one braking zone at its points 12 to 15. Speed there
    // falls 18, 17, 16, 15 and is 50 elsewhere, so a 60-point trace has three zones and a 20-point
    // trace has one.
    const bool braking = i % 20 >= 12 && i % 20 < 16;
    trace.time.push_back(t);
    speed.push_back(braking ? 30.0f - static_cast<float>(i % 20) : 50.0f);
    distance.push_back(2.0f * static_cast<float>(i));
    brake.push_back(braking ? 80.0f : 0.0f);
    throttle.push_back(braking ? 0.0f : 100.0f);
    // A slow sine within plus or minus 0.1 that repeats about every 31 points, so steering does
    // not line up with the 20-point braking pattern.
    steering.push_back(0.1f * std::sin(static_cast<float>(i) / 5.0f));
    gear.push_back(4.0f);
  }
  // The order matters to trace_blobs, which keeps the first four channels and overwrites index 3,
  // the throttle.
  trace.channels = {{"lap.distance", distance},    {"vehicle.speed", speed},
                    {"inputs.brake", brake},       {"inputs.throttle", throttle},
                    {"inputs.steering", steering}, {"transmission.gear", gear}};
  return trace;
}

void lap_analyses() {
  // The lap time of 2,950 ms equals the time of the last of the 60 points, so the trace covers the
  // whole lap.
  const auto analysis = vc::analysis::analyse_lap(sample_trace(60), 3, 2950.0, true, 0.4);
  put_text("lap_analysis", "analysed.json", vc::analysis::write_lap_analysis_json(analysis));
  put_text("lap_analysis", "default.json",
           vc::analysis::write_lap_analysis_json(vc::analysis::LapAnalysis{}));
  // Written by hand to put null where the other seeds hold numbers, both in plain fields and
  // inside the splits list.
  put_text("lap_analysis", "nulls.json", R"({"timeMs":null,"lengthM":null,"splits":[0.0,null]})");
}

// The three-lap report session, and the same with a lap that lost its splits and a zone
// whose figures are not numbers.
void session_reports() {
  // Joins the laps into a JSON array. The text starts as "[", so a length above 1 means a lap has
  // already been added and a comma is due; an empty list gives "[]".
  const auto array_of = [](const std::vector<vc::analysis::LapAnalysis>& laps) {
    std::string text = "[";
    for (const auto& lap : laps)
      text += (text.size() > 1 ? "," : "") + vc::analysis::write_lap_analysis_json(lap);
    return text + "]";
  };
  auto laps = varnell_test::report::three_lap_session();
  put_text("session_report", "three_laps.json", array_of(laps));
  // The changes are made after three_laps.json is written, so they reach degraded.json alone.
  // Index 2 and its first braking zone must exist, so the report session has to keep three laps
  // with braking on the last.
  laps[1].splits.clear();
  laps[2].braking[0].startFrac = NAN;
  laps[2].braking[0].lockup = true;
  put_text("session_report", "degraded.json", array_of(laps));
  put_text("session_report", "empty.json", "[]");
}

// The multi-lap and corner progress target: traces (bit 0 clear) and analyses (bit 0 set).
void lap_comparisons() {
  const auto trace = sample_trace(60);
  const auto blob = vc::analysis::encode_lap_trace(trace);
  // Two control bytes stand in front of a trace: the outer one belongs to this target and the
  // inner one says how the trace is stored. Inner 0 goes with the gzipped blob.
  put("lap_comparison", "trace", with_control(0, with_control(0, blob)));
  // The outer 2 leaves bit 0 clear, so the input is still read as traces, and differs from the
  // seed above in bit 1 alone.
  put("lap_comparison", "trace-timed", with_control(2, with_control(0, blob)));
  const auto payload = vc::codec::gzip_inflate(blob, vc::analysis::kTraceBlobMaxPayload);
  // The inner byte is 1 | (6 << 1) = 13: the low bit marks bytes that are not gzipped and the bits
  // above it carry a 6. Uncompressed bytes let a mutation reach the trace format directly instead
  // of breaking the gzip checksum.
  put("lap_comparison", "payload", with_control(0, with_control(1 | (6 << 1), payload->bytes)));
  auto analysis = vc::analysis::analyse_lap(trace, 3, 2950.0, true, 0.4);
  const auto text = vc::analysis::write_lap_analysis_json(analysis);
  // With bit 0 set, the bytes after the control byte are the JSON text of an analysis, with no
  // second control byte.
  put("lap_comparison", "analysis",
      with_control(1, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

void surface_texts() {
  namespace geometry = vc::track::geometry;
  // Marks four spots that differ in kind: a plain one, one at a negative x, and two on the same z
  // with x only 1.5 apart but different surfaces.
  geometry::SurfaceGrid grid;
  geometry::mark_surface_cell(grid, {0.5, 0.5}, geometry::kSurfaceTarmac);
  // Surface kinds are bit flags, so one cell can hold kerb and tarmac together.
  geometry::mark_surface_cell(grid, {-3.0, 10.0},
                              geometry::kSurfaceKerb | geometry::kSurfaceTarmac);
  geometry::mark_surface_cell(grid, {40.0, -12.0}, geometry::kSurfaceGrass);
  geometry::mark_surface_cell(grid, {41.5, -12.0}, geometry::kSurfaceSand);
  const std::string text = geometry::compact_surface_grid(grid);
  put("surface_text", "text",
      with_control(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  // The compact text is base64, so decoding it gives the packed cells. The same grid is therefore
  // stored twice: control 0 with the text and control 1 with the raw bytes.
  const auto cells = vc::codec::base64_decode(text);
  put("surface_text", "cells", with_control(1, *cells));
}

void trace_blobs() {
  auto trace = sample_trace(20);
  // Keeps distance, speed, brake and throttle, and drops steering and gear.
  trace.channels.resize(4);
  // The count must match the 20 points of the time axis, as each channel holds one value per
  // point.
  trace.channels[3].values.assign(20, 100.0f);  // a constant channel
  const auto blob = vc::analysis::encode_lap_trace(trace);
  put("trace_blob", "blob", with_control(0, blob));
  const auto payload = vc::codec::gzip_inflate(blob, vc::analysis::kTraceBlobMaxPayload);
  put("trace_blob", "payload", with_control(1 | (6 << 1), payload->bytes));
}

// lap_export: an f64 lap time, a length byte and a text, a control byte, the trace blob.
// 72,000 points of 80 constant channels: a few hundred bytes that claim 23 MB decoded.
std::vector<std::uint8_t> trace_bomb_blob() {
  // The payload is built by hand, because going through the encoder would mean holding all 80
  // channels of 72,000 points in memory. It starts with a 1 and then the number of points.
  std::vector<std::uint8_t> payload = {1};
  // Writes 72,000 (0x00011940) lowest byte first: 40 19 01 00.
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(72'000u >> (8 * i)));
  payload.push_back(80);
  payload.push_back(0);
  // Appends the time axis: 72,000 floats of 4 bytes, all zero. These 288,000 equal bytes are what
  // gzip shrinks to almost nothing.
  payload.resize(payload.size() + 4 * 72'000, 0);
  // Each channel takes 7 bytes: a name of length 1, "c", then a 1 for constant and the float 1.0
  // as 00 00 80 3F. On decoding each becomes 72,000 floats, so 80 * 72,000 * 4 = 23,040,000 bytes
  // come out of 560.
  for (int k = 0; k < 80; ++k) payload.insert(payload.end(), {1, 'c', 1, 0, 0, 0x80, 0x3F});
  return *vc::codec::gzip_compress(payload, 6);
}

// Lays out the input of the lap_export target. When raw is given it takes the place of the encoded
// trace, and the trace argument is then ignored, which is how a blob the encoder would not make
// gets in.
std::vector<std::uint8_t> lap_export_input(double time_ms, std::string_view text,
                                           const vc::analysis::LapTrace& trace,
                                           std::optional<std::vector<std::uint8_t>> raw = {}) {
  std::vector<std::uint8_t> out(8);
  // Copies the eight bytes of the double in the byte order of the machine that runs the generator.
  std::memcpy(out.data(), &time_ms, 8);
  // The length has a single byte, so a text may be at most 255 bytes long; a longer one would no
  // longer match its length byte.
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  // The 0 in front marks the blob as already gzipped, as in the trace_blob seeds.
  const auto blob = with_control(0, raw ? *raw : vc::analysis::encode_lap_trace(trace));
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

void lap_exports() {
  put("lap_export", "lap", lap_export_input(950.0, "GT7", sample_trace(20)));
  // Covers awkward traces: a time that repeats (40 twice), a missing value in the middle of a
  // channel, a channel with no number at all, and an unknown channel whose name has a comma and
  // quotes, which a CSV export has to escape.
  const vc::analysis::LapTrace gaps{{0, 40, 40, 120},
                                    {{"vehicle.speed", {10, NAN, 30, 40}},
                                     {"engine.rpm", {NAN, NAN, NAN, NAN}},
                                     {"no.such, \"channel\"", {1, 2, 3, 4}}}};
  // The accented letter is two bytes in UTF-8, so the length byte counts one more than the
  // characters seen. The comma inside the text also matters to a comma-separated export.
  put("lap_export", "gaps", lap_export_input(200.0, "S\xC3\xA3o Paulo, =1", gaps));
  // The lap time of 1e12 ms is far beyond the trace, whose four points end at 150 ms, so work that
  // grows with the lap time instead of the points would show up here.
  put("lap_export", "huge-time", lap_export_input(1e12, "", sample_trace(4)));
  // A time axis without channels, together with a lap time of minus infinity.
  put("lap_export", "no-channels",
      lap_export_input(-INFINITY, "x", vc::analysis::LapTrace{{0, 50}, {}}));
  put("lap_export", "trace-bomb", lap_export_input(1e6, "x", {}, trace_bomb_blob()));
}

// Six samples with values that vary on purpose: a constant speed and gear, a NaN among the tyre
// temperatures, and fields that change from sample to sample, so the encoder meets both steady and
// changing columns.
void samples_blobs() {
  std::vector<vc::model::LapSample> samples(6);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    auto& s = samples[i];
    s.t = 16.7f * static_cast<float>(i);
    s.x = 10.0f + static_cast<float>(i);
    s.z = -4.0f;
    s.speed = 40.0f;
    s.rpm = 6000.0f;
    s.gear = 3;
    s.throttle = 255;
    s.fuel = 20.0f;
    s.tyre_temp = {70.0f, 71.0f, NAN, 72.0f};
    s.dist = static_cast<float>(i);
    // Only the odd samples get a lap fraction (0.01, 0.03 and 0.05), so present and absent values
    // alternate.
    if (i % 2) s.lap_fraction = 0.01f * static_cast<float>(i);
    // True for the fifth sample alone, which gives a flag that turns on and off again within the
    // lap.
    s.off_track = i == 4;
  }
  // Control 0 goes with the encoded blob. The seed after it holds the uncompressed payload of the
  // same samples behind 1 | (6 << 1) = 13.
  put("samples_blob", "blob", with_control(0, vc::storage::samples::encode_lap_samples(samples)));
  put("samples_blob", "payload",
      with_control(1 | (6 << 1), vc::storage::samples::encode_lap_samples_payload(samples)));
}

// Returns the whole file byte for byte. A file that cannot be opened gives an empty string and no
// error, so the callers depend on SOURCE_DIR pointing at a complete source tree.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Borrows the characters without copying them, so the text must outlive the returned span.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The track pack fixture of the tests as JSON, as stored and as JSON to be wrapped.
void track_packs(const fs::path& source) {
  namespace pack = vc::track::pack;
  const std::string json = read_text(source / "tests/fixtures/track/pack/surveyed_pack.json");
  put_text("pack_document", "surveyed_pack.json", json);
  // Decoding the fixture and encoding it again gives the stored form as the pack writer makes it,
  // not merely a gzip of the fixture's text.
  const auto document = pack::decode_track_pack(json);
  put("pack_gzip", "stored", with_control(0, *pack::encode_track_pack_gz(*document)));
  // The control byte is 1 | (9 << 1) = 19: plain JSON, with a 9 above the low bit.
  put("pack_gzip", "json", with_control(1 | (9 << 1), text_bytes(json)));
}

// A circle of 60 rows as the racetrack database writes it, and its world document.
void world_circuits() {
  namespace world = vc::track::world;
  const std::string csv = varnell_test::circle_csv(60, 150);
  put("racetrack_csv", "circle.csv", with_control(0, text_bytes(csv)));
  // The pack builder takes pairs of circuit key and CSV text. The circle is filed under the first
  // known circuit's key, so it belongs to a circuit the world module has.
  const std::vector<std::pair<std::string, std::string>> files = {
      {std::string(world::circuit_keys()[0].key), csv}};
  // The date is a constant and not read from the clock, so running the generator again does not
  // change the committed seeds.
  const auto document = world::build_world_pack(files, "2026-12-15");
  const std::string json = world::encode_world_pack_json(*document);
  put_text("world_document", "circle.json", json);
  put("world_gzip", "stored", with_control(0, *world::encode_world_pack_gz(*document)));
  put("world_gzip", "json", with_control(1 | (9 << 1), text_bytes(json)));
}

// Read-only track requests (the method's index in the target's list, what the data
// directory holds, params, NUL, file): a map of the learned fixture's own line, the fixture
// by id, the catalogue, the pack summary and the needs of a dataset index with the pack
// fixture stored, and the world circuits.
void track_requests(const fs::path& source) {
  namespace geometry = vc::track::geometry;
  const std::string track = read_text(source / "tests/fixtures/track/geometry/minimal_track.json");
  const std::string pack = read_text(source / "tests/fixtures/track/pack/surveyed_pack.json");
  // The record supplies two things to the requests: its points, which become the driven path, and
  // its id, which the lookup by id asks for. Both refer to the same fixture that is sent as the
  // stored file.
  const auto record = geometry::track_from_json(track);
  vc::json::Value path = vc::json::Value::array();
  // Each point is reduced to a pair of x and z.
  for (const auto& p : record->points) path.push_back({p.x, p.z});
  // Builds one request. The second byte says what the data directory holds, and here it goes with
  // the file: 1 with the track fixture, 2 with the pack and 0 with none.
  const auto request = [](std::uint8_t method, std::uint8_t holds, const vc::json::Value& params,
                          std::string_view file) {
    std::string bytes{static_cast<char>(method), static_cast<char>(holds)};
    bytes += vc::json::dump(params);
    // Adding the character '\0' to a string keeps the NUL that separates the params from the file;
    // a "\0" literal would count as empty and add nothing. Without a file the separator is left
    // out too.
    if (!file.empty()) bytes += '\0' + std::string(file);
    return bytes;
  };
  put_text("track_requests", "map_learned",
           request(0, 1, {{"path", path}, {"game", "gt7"}}, track));
  put_text("track_requests", "json_learned", request(1, 1, {{"id", record->id}}, track));
  put_text("track_requests", "catalog_pack", request(2, 2, vc::json::Value::object(), pack));
  // Two circuits with different states: the first bundle has an update time and the second an
  // empty one.
  const vc::json::Value configurations = vc::json::Value::array(
      {{{"official_id", "e6817f"},
        {"official_name", "Autodromo Nazionale Monza"},
        {"bundle", {{"file", "tracks/monza.json"}, {"updated_at", "2026-10-01T00:00:00+00:00"}}}},
       {{"official_id", "a00001"},
        {"official_name", "Autopolis"},
        {"bundle", {{"file", "tracks/autopolis.json"}, {"updated_at", ""}}}}});
  put_text("track_requests", "pack_needs",
           request(3, 2, {{"index", {{"configurations", configurations}}}}, pack));
  put_text("track_requests", "pack_info", request(4, 2, {{"game", "gt7"}}, pack));
  put_text("track_requests", "world_info", request(5, 0, vc::json::Value::object(), ""));
}

// AMS2 demo steps as timed datagram streams: steps 1, 2 and 31 (about 480 ms between 2 and
// 31), and a restart: steps 1 and 2, 3.5 s of silence, then steps 1 and 2 again (lower
// packet numbers).
void ams2_streams() {
  using vc::games::ams2::demo::encode_demo_ams2_packets;
  // Appends all datagrams of one demo step. The pause is a by-value parameter that is cleared
  // after the first datagram, so the wait comes once in front of the step and the rest of the step
  // follows at once.
  const auto append_step = [](std::vector<std::uint8_t>& out, std::uint32_t n,
                              std::uint16_t pause_ms) {
    for (const auto& datagram : encode_demo_ams2_packets(vc::games::demo_car::demo_step_at(n))) {
      varnell_fuzz::append_timed_datagram(out, pause_ms, datagram);
      pause_ms = 0;
    }
  };
  std::vector<std::uint8_t> steps;
  append_step(steps, 1, 0);
  append_step(steps, 2, 17);
  // Steps come about 16.7 ms apart, so the 29 steps from 2 to 31 take 29 * 16.7, about 483 ms. The
  // pause keeps the stream's clock in line with the steps that are skipped.
  append_step(steps, 31, 483);
  put("ams2_datagrams", "demo_steps_1_2_31", steps);
  std::vector<std::uint8_t> restart;
  append_step(restart, 1, 0);
  append_step(restart, 2, 17);
  // Step 1 is encoded afresh after the silence, so its numbers go back to where the stream began.
  append_step(restart, 1, 3500);
  append_step(restart, 2, 17);
  put("ams2_datagrams", "restart_after_silence", restart);
}

// "$pcars2$" copies behind their viewed byte and sequence number: a valid one, one being
// written (odd sequence).
void pcars2_tread_blocks() {
  using vc::gt7::protocol::raw::store_le;
  for (std::uint32_t sequence : {40u, 41u}) {
    // Five bytes come in front of the block: the viewed participant at 0 and the sequence number
    // at 1 to 4. The block starts at 5, and its size must reach past offset 7,323, the last byte
    // written below.
    std::vector<std::uint8_t> input(5 + vc::games::ams2::kPcars2BlockMinSize, 0);
    std::uint8_t* block = input.data() + 5;
    input[0] = 0;  // viewed participant
    store_le<std::uint32_t>(input.data() + 1, sequence);
    store_le<std::uint32_t>(block, 12);     // version
    store_le<std::uint32_t>(block + 8, 2);  // playing
    for (std::size_t w = 0; w < 4; ++w) store_le<float>(block + 7200 + 4 * w, 360.0F);
    // The sequence number also goes into the block itself, equal to the copy in front. An even
    // number, as in 40, means the block is complete; an odd one, as in 41, means the game is in
    // the middle of writing.
    store_le<std::uint32_t>(block + 7320, sequence);
    put("pcars2_tread_block", "sequence_" + std::to_string(sequence), input);
  }
}

// Le Mans Ultimate: patch lists over the demo block, and the demo's plugin pair.
void lmu_memory() {
  namespace lmu = vc::games::lmu;
  // Builds a control byte followed by optional parts. Bit 0 of the control adds a three-byte copy
  // length, lowest byte first, and empty bytes mean no patch, so the "demo" seed is a single zero
  // byte.
  const auto patched = [](std::uint8_t control, std::size_t offset,
                          std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> input{control};
    if (control & 1) input.insert(input.end(), {0xD3, 0xF4, 0x04});  // one byte short
    if (!bytes.empty()) varnell_fuzz::append_lmu_patch(input, offset, bytes);
    return input;
  };
  put("lmu_block", "demo", patched(0, 0, {}));
  put("lmu_block", "unready", patched(0, lmu::block::kReady, {0}));
  put("lmu_block", "player_index_200", patched(0, lmu::block::kPlayerIndex, {200}));
  // 0x2EE0, stored lowest byte first, is 12,000.
  put("lmu_block", "version_12000", patched(0, lmu::block::kGameVersion, {0xE0, 0x2E, 0, 0}));
  put("lmu_block", "short_copy", patched(1, 0, {}));
  // Control 2 has bit 0 clear, so no copy length follows and the patch comes straight after the
  // control byte. It sets the ready flag to 1 on a block of zeros.
  put("lmu_block", "zero_block_ready", patched(2, lmu::block::kReady, {1}));

  // Puts the telemetry length in four bytes, lowest first, before the two maps, so the point where
  // telemetry ends and scoring begins can be found. The scoring map has no length of its own: it
  // is whatever remains.
  const auto split = [](const varnell_test::Rf2Pair& pair) {
    const auto n = static_cast<std::uint32_t>(pair.telemetry.size());
    std::vector<std::uint8_t> input = {
        static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    input.insert(input.end(), pair.telemetry.begin(), pair.telemetry.end());
    input.insert(input.end(), pair.scoring.begin(), pair.scoring.end());
    return input;
  };
  varnell_test::Rf2Pair pair = varnell_test::demo_rf2_pair();
  put("rf2_maps", "demo_pair", split(pair));
  // Shortens the scoring map alone; the telemetry and its length in front stay as they were.
  pair.scoring.resize(1'000);
  put("rf2_maps", "scoring_1000", split(pair));
}

// iRacing: the demo image and images with the header's edge cases; session-info texts.
void iracing_memory() {
  namespace hdr = varnell_test::iracing_header;
  using varnell_test::put_i32;
  const auto demo = varnell_test::demo_iracing_image();
  put("iracing_image", "demo", demo);
  // Each call starts from a fresh copy of the demo image, so a seed differs from the demo in
  // exactly one header field.
  const auto patched = [&](std::string_view name, std::size_t field, std::int32_t value) {
    auto image = demo;
    put_i32(image, field, value);
    put("iracing_image", name, image);
  };
  patched("status_clear", hdr::kStatus, 0);
  patched("buf_len_negative", hdr::kBufLen, -2'140);
  patched("var_count_past_end", hdr::kVarCount, 1'000);
  patched("session_info_past_end", hdr::kSessionInfoLen, 1'000'000);
  patched("no_buffer", hdr::kBufCount, 0);
  auto two = demo;
  // Appends a second copy of the demo's data buffer at the end of the image. The range is taken
  // from demo and not from two, because inserting may move the storage of two.
  two.insert(two.end(), demo.begin() + vc::games::iracing::demo::kDemoIracingBufferOffset,
             demo.begin() + vc::games::iracing::demo::kDemoIracingBufferOffset +
                 vc::games::iracing::demo::kDemoIracingBufferLen);
  // The header claims 5 buffers, while the loop below fills entries 1 to 3 next to the demo's own
  // entry 0. The count is thus higher than the number of entries that are set up.
  put_i32(two, hdr::kBufCount, 5);
  for (std::size_t k = 1; k < 4; ++k) {
    // Entries 1 to 3 get the same tick, so the newest buffer cannot be picked by tick alone among
    // them.
    put_i32(two, hdr::tick(k), 120);
    // The size of the demo image is where the appended copy starts, so the three entries all point
    // to that one copy.
    put_i32(two, hdr::buf_offset(k), static_cast<std::int32_t>(demo.size()));
  }
  put("iracing_image", "four_buffers_equal_ticks", two);
  // Keeps 112 bytes, the length of the iRacing header with its four buffer entries, so every
  // offset in it points past the end.
  put("iracing_image", "header_only", std::span(demo).first(112));

  const std::string_view text = vc::games::iracing::demo::demo_iracing_session_info();
  put_text("iracing_session_info", "demo", text);
  std::string crlf;
  // Puts a carriage return before each line feed, which gives the same document with Windows line
  // endings.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  put_text("iracing_session_info", "demo_crlf", crlf);
  // The byte E9 is an accented letter in Latin-1 but is not valid UTF-8 here, since a plain "v"
  // follows it.
  put_text("iracing_session_info", "latin1",
           "WeekendInfo:\n TrackDisplayName: Circuit de N\xE9vers\n TrackLength: 5.51 km\n");
  // The driver's own entry, index 1, comes last in the list, after entries with index -1 and 70, a
  // pace car and a spectator. The maximum fuel share is above 1, the red line is zero, and the "X"
  // key at the outer indent ends the list.
  put_text("iracing_session_info", "drivers_edge_cases",
           "DriverInfo:\n DriverCarIdx: 1\n DriverCarFuelMaxLtr: 80\n DriverCarMaxFuelPct: 1.5\n"
           " DriverCarRedLine: 0.000\n Drivers:\n - CarIdx: 0\n   CarScreenName: Long\n"
           "   CarScreenNameShort: Short\n - CarIdx: -1\n   UserName: After\n - CarIdx: 70\n"
           " - CarIdx: 2\n   CarIsPaceCar: 1\n - CarIdx: 3\n   IsSpectator: 1\n"
           " - CarIdx: 1\n   CarClassShortName: LMP2\n   CarScreenName: Proto\n X: y\n");
  // The third session has a number that is not a number, next to two regular ones.
  put_text(
      "iracing_session_info", "sessions",
      "SessionInfo:\n Sessions:\n - SessionNum: 0\n   SessionType: Practice\n"
      " - SessionNum: 1\n   SessionType: Lone Qualify\n - SessionNum: x\n   SessionType: Race\n");
}

// A two-lap shared-session file as the export writes it (samples and trace on the first
// lap), and one variant per refusal and repair of the import.
void session_files() {
  vc::share::FileSession session;
  session.context = vc::context::legacy_context(24, "Car", "GT7", "Spa");
  session.id = "s1";
  session.startedMs = 1'000;
  session.endedMs = 2'000;
  session.carCode = 24;
  session.carName = "Car";
  session.trackName = "Spa";
  // The writer is given the finished session, then one lap after another, and finish returns the
  // whole file as text.
  vc::share::SessionFileWriter writer("0.7.0", "Ann", 5, session);
  std::vector<vc::model::LapSample> samples(4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].t = 16.7f * static_cast<float>(i);
  vc::session::records::LapSummary lap;
  lap.lapId = "a";
  lap.number = 1;
  lap.timeMs = 2'950;
  // The two flags must agree with the arguments of the lap call: both blobs are given here, and
  // for the second lap both flags are cleared and nothing is passed.
  lap.hasSamples = lap.hasTrace = true;
  writer.lap(lap, vc::storage::samples::encode_lap_samples(samples),
             vc::analysis::encode_lap_trace(sample_trace(20)));
  // The second lap keeps an empty id on purpose. The repeated_lap_id variant looks for that empty
  // id and replaces it with "a", the id of the first lap.
  lap.lapId.clear();
  lap.number = 2;
  lap.hasSamples = lap.hasTrace = false;
  writer.lap(lap, std::nullopt, std::nullopt);
  const std::string file = writer.finish();
  put_text("session_file", "export", file);
  // Replaces the first match in a fresh copy of the export, so variants do not build on one
  // another. When the text is not found the program aborts; a change in the export's spelling
  // therefore stops the run instead of leaving seeds that no longer test their case.
  const auto variant = [&](std::string_view name, std::string_view from, std::string_view to) {
    std::string text = file;
    const auto at = text.find(from);
    if (at == std::string::npos) std::abort();
    text.replace(at, from.size(), to);
    put_text("session_file", name, text);
  };
  put_text("session_file", "array", "[" + file + "]");
  variant("format_case", "orvane7-session", "Orvane7-Session");
  variant("version_3", "\"version\":2", "\"version\":3");
  variant("version_text", "\"version\":2", "\"version\":\"2\"");
  variant("version_float", "\"version\":2", "\"version\":2.0");
  // Ends the laps list at once and moves the real laps under an unknown "x", so the JSON stays
  // well formed.
  variant("no_laps", "\"laps\":[", "\"laps\":[],\"x\":[");
  variant("no_car_code", "\"carCode\":24,", "");
  variant("lap_time_zero", "\"timeMs\":2950.0", "\"timeMs\":0");
  variant("legacy_context", "\"gameId\":\"gt7\"", "\"category\":\"ACC\",\"gameId\":null");
  // Inserts a backslash and an "n", which JSON reads as a line break at the start of the base64
  // text.
  variant("samples_broken", "\"samples\":\"", "\"samples\":\"\\n");
  variant("repeated_lap_id", "\"lapId\":\"\"", "\"lapId\":\"a\"");
  // A list of 4,001 zeros: two characters each in the text, but a full JSON value each once
  // parsed.
  std::string zeros = "[0";
  for (int i = 0; i < 4000; ++i) zeros += ",0";
  zeros += "]";
  // Dropping the opening brace of the export lets the zeros become its first member, ahead of the
  // format and version. The next seed puts the same list inside a lap instead.
  put_text("session_file", "tiny_values", "{\"pad\":" + zeros + "," + file.substr(1));
  variant("tiny_values_in_lap", "\"summary\"", "\"pad\":" + zeros + ",\"summary\"");
  // The format is wrong and the JSON after it is cut off, so the outcome depends on which of the
  // two is noticed first.
  put_text("session_file", "format_first_broken", "{\"format\":\"other\",\"x\":[");
  // The large blob takes the place of the trace, and the real trace text is kept under "t" so that
  // its closing quote still has a partner.
  variant("trace_bomb", "\"trace\":\"",
          "\"trace\":\"" + vc::codec::base64_encode(trace_bomb_blob()) + "\",\"t\":\"");
}

// Backup rows (see fuzz/backup_database_fuzz.cpp): a session with a lap that names its row,
// a reference, an event, an observation, a library setup and its declaration.
void backup_databases() {
  namespace records = vc::session::records;
  namespace setups = vc::storage::setups;
  // The summary, the analysis and the lap row below all say lap "L1" and 90,000 ms, so the plain
  // seeds describe one consistent lap. The lap_names_other_row seed breaks exactly this agreement.
  records::LapSummary summary;
  summary.lapId = "L1";
  summary.number = 1;
  summary.timeMs = 90'000;
  summary.valid = true;
  vc::analysis::LapAnalysis analysis;
  analysis.lapId = "L1";
  analysis.lap = 1;
  analysis.timeMs = 90'000;
  analysis.valid = true;
  auto event =
      records::new_race_event(records::SessionEventKind::SessionStarted, 10, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
  event.id = "e1";
  records::RaceObservation observation;
  observation.observedAtMs = 10;
  observation.provenance = std::string(records::kNormalizedTelemetry);
  setups::SavedSetup setup;
  setup.id = "u1";
  setup.name = "Race";
  setup.carKey = "gt7:car:24";
  setup.carName = "Mazda RX-7";
  setup.parameters = {{"Camber", -2.5, "deg"}};
  setup.createdMs = 7;
  // Rows are lines of tab-separated fields that start with a letter for their kind: s for the
  // session, l for the lap, and r, e, o, u and d for the other records. NULL stands for an absent
  // value.
  const std::string session =
      "s\ts1\t1000\t61000\t24\tMazda RX-7\tSpa\tlive\tNULL\t{}\t{}\tclosed\tNULL\tNULL\n";
  const std::string lap = "l\ts1\tL1\t1\t90000\t1\t" + records::serialize_lap_summary(summary) +
                          "\t" + vc::analysis::write_lap_analysis_json(analysis) + "\tab\tcd\n";
  const std::string rest = "r\tref1\tBest\t5\ts1\tL1\ne\ts1\te1\t10\t" +
                           records::session_event_json(event) + "\no\ts1\t" +
                           records::race_observation_json(observation) + "\nu\tu1\t" +
                           setups::write_saved_setup_json(setup) + "\nd\ts1\t" +
                           setups::write_session_setup_json({setup, 99}) + "\n";
  // Puts the control byte in front of the rows. Its low bits give the database version minus 4, so
  // 5 stands for version 9, 2 for version 6 and 0 for version 4; the higher bits are switches such
  // as 0x08, 0x10 and 0x40.
  const auto put_rows = [](std::string_view name, std::uint8_t control, const std::string& rows) {
    std::string input(1, static_cast<char>(control));
    put_text("backup_database", name, input + rows);
  };
  put_rows("version9", 5, session + lap + rest);
  put_rows("version6", 2, session + lap + rest);
  put_rows("version5_no_setups", 1 | 0x10, session + lap + rest);
  // The oldest form has a shorter session row, which ends after the ninth field, without the JSON
  // and state columns of the newer one.
  put_rows("version4_oldest", 0 | 0x08,
           "s\ts1\t1000\t61000\t24\tOld Car\tOld Track\tlive\tNULL\n" + lap);
  // The lap names session s1, but no session row comes with it.
  put_rows("orphan_lap", 5, lap);
  put_rows("manifest_newer", 4 | 0x40, session);
  // Lines that start with "!" and a digit come after the rows and ask for one special change to
  // the database, named by the seed.
  put_rows("view_endless", 5, session + lap + "!0\n");
  put_rows("generated_column", 5, session + lap + "!1\n");
  put_rows("events_view", 5, session + lap + rest + "!2\n");
  put_rows("oversized_blob", 5, session + lap + "!3\n");
  put_rows("setups_view", 5, session + lap + rest + "!4\n");
  // The row says L2 while the summary inside it still says L1. The row is also shorter: a single
  // NULL follows the summary.
  put_rows(
      "lap_names_other_row", 5,
      session + "l\ts1\tL2\t1\t90000\t1\t" + records::serialize_lap_summary(summary) + "\tNULL\n");
}

// A reader byte, then the params text (see fuzz/request_records_fuzz.cpp).
void request_records() {
  // The string is built from a count and a character, so reader 0 is kept as a real NUL byte in
  // front of the params. Readers 0 to 5 are used here; training_documents adds seeds for 6 and 7.
  const auto put_record = [](std::string_view name, char reader, std::string_view params) {
    put_text("request_records", name, std::string(1, reader) + std::string(params));
  };
  put_record("session_query", 0,
             R"({"filters":{"search":"spa","gameId":"gt7","carKey":"gt7:car:24","fromMs":0,)"
             R"("toMs":9,"sessionType":"race","origin":"own","favoritesOnly":true},"offset":0,)"
             R"("limit":50,"sort":"oldest"})");
  // The array form gives the same fields by position: the filters, then offset 10, limit 20 and
  // the sort order.
  put_record("session_query_array", 0, R"([{"search":""},10,20,"newest"])");
  put_record("filters", 1, R"({"trackKey":null,"origin":"imported"})");
  put_record("session_patch", 2,
             R"({"title":"Race","notes":"a\nb","favorite":true,"excludedFromStats":false,)"
             R"("gameId":"acc","carName":"Car","trackName":"Spa","sessionType":"practice"})");
  put_record("session_patch_array", 2, R"(["t",null,null,null,"s2",null,null,null,null])");
  put_record("progress_query", 3,
             R"({"gameId":"gt7","carKey":"gt7:car:24","trackKey":"gt7:track:spa","fromMs":1,)"
             R"("toMs":null})");
  put_record("lap_pick", 4, R"({"sessionId":"s1","lapId":null,"lap":3,"timeMs":90000.5})");
  put_record("comparison", 5,
             R"({"a":{"sessionId":"s1","lapId":"L1"},"b":{"sessionId":"s2","lap":1,)"
             R"("timeMs":1.0}})");
  put_record("comparison_array", 5, R"([{"sessionId":"s1","lapId":"L1"},{"sessionId":"s1"}])");
  // The text stops right after a key, so the parser meets the end of input where a value should
  // be.
  put_record("not_json", 0, "{\"offset\":");
}

// Plain bytes for the data provider of fuzz/shared_session_import_fuzz.cpp.
void shared_session_imports() {
  // The names use the decimal value, so these seeds are fill_0, fill_65, fill_127 and fill_255.
  for (std::uint8_t fill : {0x00, 0x41, 0x7f, 0xff}) {
    std::vector<std::uint8_t> bytes(300, fill);
    put("shared_session_import", "fill_" + std::to_string(fill), bytes);
  }
  std::vector<std::uint8_t> counting(600);
  // Counts in steps of 7 and wraps at 256, so index 37 gives 259 - 256 = 3. As 7 is odd, each run
  // of 256 bytes holds every byte value once, unlike the uniform fills above.
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i * 7);
  put("shared_session_import", "counting", counting);
}

// The record targets (see fuzz/record_input.h): a reader byte before the texts of the
// stored_records seeds and of the writers.
void record_texts(const fs::path& source) {
  namespace records = vc::session::records;
  // These texts are read from the source tree and not from CORPUS_DIR. This program does not write
  // stored_records, so those files have to be there before it runs.
  const fs::path stored = source / "fuzz/corpus/stored_records";
  const auto put_record = [](std::string_view target, std::string_view name, std::uint8_t pick,
                             std::string_view text) {
    put_text(target, name, std::string(1, static_cast<char>(pick)) + std::string(text));
  };
  const std::string summary = read_text(stored / "lap_summary.json");
  put_record("lap_summary", "text", 0, summary);
  // The same text under another pick, so one document starts two different readers.
  put_record("lap_summary", "value", 1, summary);
  put_record("lap_summary", "nulls", 0,
             R"({"lapId":"","number":2,"timeMs":null,"valid":false,"avgSpeed":null,)"
             R"("sectorTimes":[],"setup":[{"key":"k","value":null}]})");
  put_record("lap_summary", "setup_items", 2,
             R"([{"key":"Camber","value":-2.5},{"key":"x","value":null}])");
  // "car.setup" texts: pairs and objects mixed, an empty list, a letter after the list,
  // line breaks after it.
  put_record("lap_summary", "car_setup_mixed", 2, R"([["wing",4],{"key":"tc","value":2}])");
  put_record("lap_summary", "car_setup_empty", 2, "[]");
  put_record("lap_summary", "car_setup_trailing", 2, R"([["wing",4]]x)");
  put_record("lap_summary", "car_setup_breaks", 2, "[[\"wing\",4]]\r\n\n");

  auto event = records::new_race_event(records::SessionEventKind::PitExit, 10, 3, std::nullopt, 2,
                                       23'000.0, std::nullopt, true);
  event.id = "e1";
  const std::string update = read_text(stored / "race_update.json");
  put_record("race_records", "event", 0, records::session_event_json(event));
  // The top bit chooses the parsed-value reader, and the low bits keep the record kind: 0 becomes
  // 0x80 here and 2 becomes 0x82 for the update.
  put_record("race_records", "event_value", 0x80, records::session_event_json(event));
  // The stored standings are pasted in as they are, so that file must hold one complete JSON
  // value.
  put_record(
      "race_records", "observation", 1,
      R"({"observedAtMs":1,"position":1,"standings":)" + read_text(stored / "standings.json") +
          R"(,"pitSignalAvailable":true,"isFinal":false,"provenance":"normalizedTelemetry"})");
  put_record("race_records", "update", 2, update);
  put_record("race_records", "update_value", 0x82, update);

  const std::string ranking = read_text(stored / "ranking_record.json");
  put_record("ranking_record", "text", 0, ranking);
  put_record("ranking_record", "value", 1, ranking);

  const std::string session_setup = read_text(stored / "session_setup.json");
  // Cuts the inner setup object out of the session setup. The 9 is the length of {"setup": at the
  // start, and the search from the end finds the last "assignedMs" member, so a similar text
  // inside the setup would not cut it short. It needs setup to be the first member and assignedMs
  // to follow it.
  const std::string saved = session_setup.substr(9, session_setup.rfind(",\"assignedMs\"") - 9);
  put_record("setup_records", "saved", 0, saved);
  put_record("setup_records", "session", 1, session_setup);
  put_record("setup_records", "patch", 2, R"({"id":"s","name":"Race","notes":"dry"})");
  put_record("setup_records", "patch_array", 2, R"(["s","Race",""])");
}

// "training.json" documents: one goal as the store writes it, the empty list, a version 2.
void training_documents() {
  // Notes are empty and several context fields are null, so the goal covers optional values as
  // well as set ones.
  const std::string goal =
      R"({"id":"g0","source":{"sessionId":"S","lapId":"L0","lap":3,"timeMs":91234.5,)"
      R"("fraction":0.25},"context":{"gameId":"gt7","carKey":"gt7:car:24","vehicleClassKey":null,)"
      R"("vehicleClassName":null,"trackKey":"gt7:track:spa","sessionType":"unknown",)"
      R"("fuelUnit":null,"contextOrigin":"telemetry"},"carName":"Mazda RX-7","trackName":"Spa",)"
      R"("zone":1,"exercise":"brakeLater","state":"planned","notes":"","createdMs":1700000000000,)"
      R"("updatedMs":1700000000000})";
  put_text("training_data", "one_goal", R"({"version":1,"goals":[)" + goal + "]}");
  // The same goal twice, so the two entries share the id "g0".
  put_text("training_data", "repeated_id", R"({"version":1,"goals":[)" + goal + "," + goal + "]}");
  put_text("training_data", "empty", R"({"version":1,"goals":[]})");
  // The shape is that of the empty document, so the version number is the one thing that can
  // decide its fate.
  put_text("training_data", "version_2", R"({"version":2,"goals":[]})");
  // The reader byte sits in a separate ordinary literal because escapes are not read inside a raw
  // string. It can be passed without a length because it is not zero.
  put_text("request_records", "create_goal",
           "\x06"
           R"({"sessionId":"S","zone":1,"exercise":"brakeLater"})");
  put_text("request_records", "goal_patch",
           "\x07"
           R"({"id":"g0","state":"practicing","notes":null})");
}

}  // namespace

// The F1 demo's steps 1, 2 and 31 in one stream each, and a new session UID mid-stream.
void f1_datagrams() {
  using varnell_core::games::f1::demo::encode_demo_f1_packets;
  // The stepper advances the demo by one step per call, so all 31 steps are made in order although
  // just 1, 2 and 31 are kept.
  vc::games::demo_car::DemoStepper stepper;
  std::vector<std::vector<std::uint8_t>> steps_1_2;
  std::vector<std::vector<std::uint8_t>> step_31;
  for (std::uint32_t s = 1; s <= 31; ++s) {
    auto datagrams = encode_demo_f1_packets(stepper.next());
    // Copies the datagrams, since they are still needed for the join that follows for step 1.
    if (s <= 2) steps_1_2.insert(steps_1_2.end(), datagrams.begin(), datagrams.end());
    if (s == 1) put("f1_datagrams", "demo-step-1", varnell_fuzz::join_datagrams(datagrams));
    if (s == 31) step_31 = std::move(datagrams);
  }
  put("f1_datagrams", "demo-steps-1-2", varnell_fuzz::join_datagrams(steps_1_2));
  put("f1_datagrams", "demo-step-31", varnell_fuzz::join_datagrams(step_31));
  auto changed = steps_1_2;
  for (std::size_t i = 0; i < 6; ++i) {
    auto datagram = step_31[i];
    // The F1 packet header has its eight-byte session UID at offset 7. Flipping the same bits in
    // each of the six datagrams gives them one common new UID, so the stream reads as a single
    // change of session.
    datagram[7] ^= 0x5A;  // another session UID
    changed.push_back(std::move(datagram));
  }
  put("f1_datagrams", "uid-change", varnell_fuzz::join_datagrams(changed));
}

// Forza: the demo's Motorsport and Horizon datagrams of steps 1-3, and a Horizon race whose
// lap clock freezes for 1.6 s at 20 m/s (the final-lap rule), then a new lap number.
void forza_datagrams() {
  namespace forza = vc::games::forza;
  vc::games::demo_car::DemoStepper stepper;
  std::vector<std::vector<std::uint8_t>> motorsport, horizon;
  // Both encoders get the same step, so the Motorsport and Horizon streams describe the same
  // motion.
  for (int s = 0; s < 3; ++s) {
    const auto step = stepper.next();
    for (auto& d : forza::demo::encode_demo_forza_packet(step)) motorsport.push_back(std::move(d));
    for (auto& d : forza::demo::encode_demo_fh_packet(step)) horizon.push_back(std::move(d));
  }
  put("forza_datagrams", "demo-motorsport", varnell_fuzz::join_datagrams(motorsport));
  put("forza_datagrams", "demo-horizon", varnell_fuzz::join_datagrams(horizon));
  // Builds one Horizon datagram of zeros with a few fields set. The width of each write follows
  // from the argument's type: lap_number is 16 bits and fills 312 and 313, right before the race
  // position at 314.
  const auto race = [](std::uint32_t timestamp_ms, float clock_s, std::uint16_t lap_number) {
    using vc::gt7::protocol::raw::store_le;
    std::vector<std::uint8_t> d(forza::kForzaHorizonSize, 0);
    store_le(d.data(), std::int32_t{1});
    store_le(d.data() + 4, timestamp_ms);
    store_le(d.data() + 8, 8000.0F);
    store_le(d.data() + 256, 20.0F);    // speed, m/s
    store_le(d.data() + 300, 80.0F);    // last lap, s
    store_le(d.data() + 304, clock_s);  // current lap, s
    store_le(d.data() + 312, lap_number);
    d[314] = 3;  // race position
    return d;
  };
  // The lap clock and the timestamp advance together at first: 40 s pass in both, from 43.2 to
  // 83.2 and from 1,000 to 41,000 ms.
  std::vector<std::vector<std::uint8_t>> stall = {race(1000, 43.2F, 2), race(41000, 83.2F, 2)};
  // Sixteen datagrams 100 ms apart take the timestamp from 41,100 to 42,600 while the lap clock
  // stays at 83.2 s. At 20 m/s the car covers about 32 m in that time, so it is plainly still
  // moving.
  for (std::uint32_t i = 1; i <= 16; ++i) stall.push_back(race(41000 + 100 * i, 83.2F, 2));
  stall.push_back(race(42800, 0.1F, 3));
  put("forza_datagrams", "horizon-stall", varnell_fuzz::join_datagrams(stall));
}

// Assetto Corsa: car information before and after the demo's handshake answer, and a lap
// record.
void ac_datagrams() {
  namespace ac = vc::games::ac;
  vc::games::demo_car::DemoStepper stepper;
  std::vector<std::vector<std::uint8_t>> session;
  // Car information comes before the handshake answer, when the car and track names have not been
  // received yet.
  session.push_back(ac::demo::encode_demo_ac_packet(stepper.next())[0]);
  session.push_back(ac::demo::encode_demo_ac_handshake("ks_mazda_mx5_cup", "Demo Driver",
                                                       "ks_vallelunga", "club_circuit"));
  // The stepper carries on from the first packet, so these are steps 2 and 3, and the
  // handshake-no-config seed below uses step 4.
  for (int s = 0; s < 2; ++s) session.push_back(ac::demo::encode_demo_ac_packet(stepper.next())[0]);
  // A lap record of the right size with every field zero.
  session.push_back(std::vector<std::uint8_t>(ac::kAcLapRecordSize, 0));
  put("ac_datagrams", "demo-session", varnell_fuzz::join_datagrams(session));
  put("ac_datagrams", "handshake-no-config",
      varnell_fuzz::join_datagrams({ac::demo::encode_demo_ac_handshake("car", "", "track", ""),
                                    ac::demo::encode_demo_ac_packet(stepper.next())[0]}));
}

// Recorded frames: the full frame, the empty frame and the reader's edge cases. Recording
// files from the writer: a GT7 recording of all four layouts, a frame recording, an empty
// one and the GT7 one cut inside its sample stream.
void recordings() {
  namespace file = vc::recorder::file;
  namespace frame = vc::recorder::frame;
  const std::string full = *frame::encode_recorded_frame(varnell_test::full_game_frame());
  put_text("recorded_frame", "full", full);
  put_text("recorded_frame", "empty", *frame::encode_recorded_frame({}));
  // Each text tests one rule: null and repeated entries, the extreme values of the number types
  // (255, the largest 64-bit count, the smallest 32-bit integer, the largest float), a gear one
  // past 8 bits, a key given twice, and text after the end of the document.
  const std::pair<const char*, const char*> edges[] = {
      {"nulls", R"({"game_time_ms":null,"values":[["engine.rpm",1],["engine.rpm",2]],)"
                R"("input":{"rpm":null,"tyre_temp":[1,null,3,4],"position":null,)"
                R"("track_hint":{"id":"x"}},"meta":[["vehicle.class","GT3"]],"standings":[]})"},
      {"widths", R"({"values":[],"input":{"gear":255,"timing_sample":18446744073709551615,)"
                 R"("lap_count":-2147483648,"speed":3.4028235e38},"meta":[]})"},
      {"gear_256", R"({"values":[],"input":{"gear":256},"meta":[]})"},
      {"repeated_rpm", R"({"values":[],"input":{"rpm":1,"rpm":2},"meta":[]})"},
      {"trailing", R"( {"values":[],"input":{},"meta":[]} x)"},
  };
  for (const auto& [name, text] : edges) put_text("recorded_frame", name, text);

  const fs::path dir = g_root / "recording_file";
  // The recording writer opens its files by path and does not go through put, so the folder has to
  // be made first.
  fs::create_directories(dir);
  file::RecordingMeta meta{
      1,    vc::model::GameId::Gt7, "0.7.0", 1767225600000, "seed", 3345, "Car", "GR3", "C", "live",
      "Spa"};
  auto gt7 = file::write_recording_header(dir / "gt7", meta);
  // Goes through the four layouts by their numeric value. Times are t * 50 + n, so they run 0, 1,
  // 2, 50, 51, 52 and so on up to 152 and never go back, while the packet ids start at 0 again
  // with each layout.
  for (std::uint8_t t = 0; t < 4; ++t) {
    auto packet = varnell_test::gt7_sample_packet(static_cast<PacketType>(t));
    for (std::int32_t n = 0; n < 3; ++n) {
      packet.packet_id = n;
      (void)file::write_recording_sample(*gt7, t * 50u + static_cast<std::uint32_t>(n), t + 1,
                                         vc::gt7::protocol::raw::encode_demo_packet(packet));
    }
  }
  (void)file::finish_recording(std::move(*gt7));
  // Reads the file back only after finish_recording, so the bytes are those of a completed
  // recording.
  std::ifstream in(dir / "gt7", std::ios::binary);
  std::vector<std::uint8_t> whole(std::istreambuf_iterator<char>(in), {});
  // Keeps the first two thirds, so the header is whole and the sample stream ends without its
  // closing part.
  put("recording_file", "gt7_cut", std::span(whole).first(whole.size() * 2 / 3));

  auto empty = file::write_recording_header(dir / "empty", meta);
  (void)file::finish_recording(std::move(*empty));

  // The same meta is reused for a frame recording: format version 2, another game and no category,
  // which belongs to the GT7 recording. The earlier files are already written and are not
  // affected.
  meta.formatVersion = 2;
  meta.game = vc::model::GameId::F1;
  meta.category = std::nullopt;
  auto frames = file::write_recording_header(dir / "f1_frames", meta);
  const std::string empty_frame = *frame::encode_recorded_frame({});
  for (const std::string* record : {&full, &empty_frame})
    (void)file::write_recording_sample(
        *frames, 16, 0, {reinterpret_cast<const std::uint8_t*>(record->data()), record->size()});
  (void)file::finish_recording(std::move(*frames));

  // The replay takes the same recordings.
  fs::create_directories(g_root / "replay_recording");
  // Runs last so that every recording, including the cut one, is complete. It copies whatever the
  // folder holds, also files from earlier runs, and must be allowed to overwrite because copy_file
  // otherwise fails on an existing target.
  for (const auto& seed : fs::directory_iterator(dir))
    fs::copy_file(seed.path(), g_root / "replay_recording" / seed.path().filename(),
                  fs::copy_options::overwrite_existing);
}

// ACC and Assetto Corsa pages in both layouts, with a graphics page cut inside the car
// slots; AC EVO pages whole and at the shortest graphics page read.
void shared_memory_pages() {
  namespace acc = vc::games::acc;
  // One demo step feeds all three page sets, so they show the same moment in different layouts.
  const auto step = vc::games::demo_car::demo_step_at(120);
  const auto acc_demo = acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, step);
  const auto ac_demo = acc::demo::build_demo_acc_pages(acc::AcLayout::Ac, step);
  using varnell_fuzz::join_pages;
  put("acc_pages", "acc-demo",
      join_pages(acc_demo.physics, acc_demo.graphics, acc_demo.static_page));
  put("acc_pages", "ac-demo", join_pages(ac_demo.physics, ac_demo.graphics, ac_demo.static_page));
  // The physics and static pages stay whole, so the short graphics page is the one difference from
  // acc-demo.
  put("acc_pages", "acc-graphics-1000",
      join_pages(acc_demo.physics, std::span(acc_demo.graphics).first(1'000),
                 acc_demo.static_page));
  const auto evo = vc::games::acevo::demo::build_demo_acevo_pages(step);
  put("acevo_pages", "demo", join_pages(evo.physics, evo.graphics, evo.static_page));
  put("acevo_pages", "graphics-3940",
      join_pages(evo.physics, std::span(evo.graphics).first(3'940), evo.static_page));
}

// The ACC demo's broadcasting session, and the same messages cut short.
void acc_broadcast_messages() {
  namespace bc = vc::games::acc_broadcast;
  // The messages are in session order: registration, track data and one session update, and then
  // for each car its entry before its first position update.
  std::vector<std::vector<std::uint8_t>> session = {
      bc::demo::encode_demo_acc_registration_result(1), bc::demo::encode_demo_acc_track_data(4'000),
      bc::demo::encode_demo_acc_realtime_update(10, 4, 3, 2)};
  for (std::uint16_t i = 0; i < 3; ++i) {
    session.push_back(bc::demo::encode_demo_acc_entry_car(i + 1, i + 10, " Demo", "Driver "));
    // The three cars follow one another: positions 1 to 3 at 0.50, 0.48 and 0.46 of the lap, with
    // best laps of 138,000, 138,250 and 138,500 ms.
    const bc::demo::DemoAccCar car = {.car_index = static_cast<std::uint16_t>(i + 1),
                                      .speed_kmh = 180,
                                      .position = static_cast<std::uint16_t>(i + 1),
                                      .spline_position = 0.5F - 0.02F * i,
                                      .laps = 3,
                                      .best_lap_ms = 138'000 + 250 * i};
    session.push_back(bc::demo::encode_demo_acc_car_update(car));
  }
  put("acc_broadcast_messages", "demo-session", varnell_fuzz::join_datagrams(session));
  // The registration answer is kept whole and the other messages lose their second half, so the
  // connection is accepted before the damaged messages arrive.
  std::vector<std::vector<std::uint8_t>> cut = {session[0]};
  for (std::size_t i = 1; i < session.size(); ++i) {
    auto shorter = session[i];
    shorter.resize(shorter.size() / 2);
    cut.push_back(std::move(shorter));
  }
  put("acc_broadcast_messages", "cut-session", varnell_fuzz::join_datagrams(cut));
}

// The game sources' two targets: a selector byte (and for shared memory a tear mask) in
// front of the demo writers' datagrams and pages.
void game_sources() {
  const auto step = vc::games::demo_car::demo_step_at(120);
  // Takes the head by value and appends the body to it, so a caller can write the selector bytes
  // as a braced list.
  const auto with = [](std::vector<std::uint8_t> head, std::span<const std::uint8_t> body) {
    head.insert(head.end(), body.begin(), body.end());
    return head;
  };
  using varnell_fuzz::join_datagrams;
  put("game_datagrams", "f1",
      with({0}, join_datagrams(vc::games::f1::demo::encode_demo_f1_packets(step))));
  put("game_datagrams", "forza",
      with({1}, join_datagrams(vc::games::forza::demo::encode_demo_forza_packet(step))));
  put("game_datagrams", "fh",
      with({2}, join_datagrams(vc::games::forza::demo::encode_demo_fh_packet(step))));
  auto ac = vc::games::ac::demo::encode_demo_ac_packet(step);
  // The handshake goes in front of the car packet, so the car and track are named before the first
  // telemetry.
  ac.insert(ac.begin(), vc::games::ac::demo::encode_demo_ac_handshake(
                            "ks_mazda_mx5_cup", "Demo Driver", "magione", ""));
  put("game_datagrams", "ac", with({3}, join_datagrams(ac)));
  put("game_datagrams", "ams2",
      with({4}, join_datagrams(vc::games::ams2::demo::encode_demo_ams2_packets(step))));

  namespace acc = vc::games::acc;
  using varnell_fuzz::join_pages;
  const auto acc_pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, step);
  const auto ac_pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Ac, step);
  const auto evo = vc::games::acevo::demo::build_demo_acevo_pages(step);
  const auto rf2 = varnell_test::demo_rf2_pair();
  // Every page set is written twice, once with mask 0 for steady reads and once with bits 0 and 1
  // set for torn ones, whose names end in "-torn".
  for (const std::uint8_t mask : {0x00, 0x03}) {
    const std::string torn = mask ? "-torn" : "";
    put("shared_memory_reads", "acc" + torn,
        with({0, mask}, join_pages(acc_pages.physics, acc_pages.graphics, acc_pages.static_page)));
    put("shared_memory_reads", "ac" + torn,
        with({1, mask}, join_pages(ac_pages.physics, ac_pages.graphics, ac_pages.static_page)));
    put("shared_memory_reads", "acevo" + torn,
        with({2, mask}, join_pages(evo.physics, evo.graphics, evo.static_page)));
    // The body is one zero byte, the same as the demo seed of lmu_block: the demo block with no
    // patches.
    put("shared_memory_reads", "lmu-block" + torn, std::vector<std::uint8_t>{3, mask, 0});
    put("shared_memory_reads", "rf2-pair" + torn,
        with({4, mask}, join_pages(rf2.telemetry, rf2.scoring, {})));
    put("shared_memory_reads", "iracing" + torn,
        with({5, mask}, varnell_test::demo_iracing_image()));
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE_DIR CORPUS_DIR\n");
    return 2;
  }
  // Has to come before the calls below, as every path starts from it. The writers do not depend on
  // each other's output, so their order is free.
  g_root = argv[2];
  gt7_datagrams();
  session_contexts();
  lap_analyses();
  session_reports();
  lap_comparisons();
  surface_texts();
  trace_blobs();
  lap_exports();
  samples_blobs();
  track_packs(argv[1]);
  world_circuits();
  track_requests(argv[1]);
  f1_datagrams();
  ams2_streams();
  pcars2_tread_blocks();
  forza_datagrams();
  ac_datagrams();
  lmu_memory();
  recordings();
  iracing_memory();
  shared_memory_pages();
  acc_broadcast_messages();
  session_files();
  game_sources();
  backup_databases();
  request_records();
  shared_session_imports();
  record_texts(argv[1]);
  training_documents();
  storage_journals();
  return 0;
}
