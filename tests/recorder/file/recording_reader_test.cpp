/*
 * Checks the path from the bytes of a recording to its samples: a fixed header, JSON metadata,
 * then a gzip stream of samples. Each test builds its input with recording_bytes and
 * append_sample, and passes it through read, read_error or read_recording_file. The metadata sets
 * the rules for the samples: a gt7 recording skips types it does not keep, while an f1 recording
 * refuses a packet. Faults in the header, metadata, time order or sizes are errors, but a damaged
 * stream or the sample count limit just ends the list with what was read before.
 */
#include "recorder/file/recording_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "recorder/file/recording_meta.h"
#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"
#include "support/paths.h"
#include "support/recording_bytes.h"

namespace varnell_core::recorder::file {
namespace {

using varnell_test::append_sample;
using varnell_test::Bytes;
using varnell_test::meta_json;
using varnell_test::recording_bytes;

// Leading metadata keys without braces, to be handed to meta_json. Version and game must agree:
// gt7 goes with 1 and f1 with 2, and HeaderChecks has both swapped pairs refused.
const std::string kGt7 = R"("formatVersion":1,"game":"gt7")";
const std::string kF1 = R"("formatVersion":2,"game":"f1")";

Result<Recording> read(const Bytes& bytes, const ReadLimits& limits = {}) {
  MemorySource source(bytes);
  return read_recording(source, limits);
}

// Folds both outcomes into one string, so a table can hold success and failure alike: one kept
// sample gives "(read 1)", a refusal gives its error text. Skipped samples are not in the count.
std::string read_error(const Bytes& bytes, const ReadLimits& limits = {}) {
  auto r = read(bytes, limits);
  return r ? "(read " + std::to_string(r->samples.size()) + ")" : r.error();
}

std::string frame_record() {
  return *frame::encode_recorded_frame(varnell_test::full_game_frame());
}

TEST(RecordingReader, HeaderChecks) {
  // One packet of type 1 at time 0, shared by the cases, so an accepted header shows up as "(read
  // 1)".
  Bytes samples;
  append_sample(samples, 0, 1, 296);
  const Bytes good = recording_bytes(meta_json(), samples);

  Bytes no_magic = good;
  no_magic[6] = 0x02;  // "GT7REC" followed by 0x02 0x0A
  Bytes padded_meta;   // exactly 1 MiB of metadata: the object and white space
  {
    std::string meta = meta_json();
    // Trailing spaces are JSON white space, so metadata of 1 << 20 bytes still parses; the "x"
    // after the object in the last case does not.
    meta.resize(1u << 20, ' ');
    padded_meta = recording_bytes(meta, samples);
  }
  Bytes long_meta = good;
  // The length has its low byte first: 01 00 10 00 is 0x00100001. The file itself does not grow,
  // so getting the header error instead of "unexpected end of file" shows that the limit is
  // checked before the missing bytes matter.
  long_meta[8] = 0x01;  // 1,048,577
  long_meta[9] = 0x00;
  long_meta[10] = 0x10;
  long_meta[11] = 0x00;
  // The length lies in bytes 8 to 11, so 10 bytes leave half of it; 40 bytes leave it whole, with
  // 28 bytes of metadata.
  const Bytes cut_length(good.begin(), good.begin() + 10);
  const Bytes cut_meta(good.begin(), good.begin() + 40);

  struct Case {
    Bytes bytes;
    std::string want;
    const char* why;
  };
  // Columns count from 1 within the metadata. For the unknown game, the version key and its comma
  // end at column 19, the game key and colon at 26, and the quoted "xbox" at 32, where the error
  // stands.
  const Case cases[] = {
      {good, "(read 1)", "a GT7 recording"},
      {Bytes(good.begin(), good.begin() + 7), "not a GT7 recording", "seven bytes"},
      {{}, "not a GT7 recording", "empty"},
      {no_magic, "not a GT7 recording", "another magic"},
      {cut_length, "unexpected end of file", "cut inside the length"},
      {cut_meta, "unexpected end of file", "cut inside the metadata"},
      {padded_meta, "(read 1)", "1,048,576 bytes of metadata"},
      {long_meta, "corrupted recording header", "1,048,577 bytes of metadata"},
      {recording_bytes(meta_json(R"("formatVersion":1)"), samples), "(read 1)",
       "no game: gt7, version 1"},
      {recording_bytes(meta_json(R"("formatVersion":2,"game":"gt7")"), samples),
       "unsupported recording version or game", "gt7 at version 2"},
      {recording_bytes(meta_json(R"("formatVersion":1,"game":"f1")"), samples),
       "unsupported recording version or game", "f1 at version 1"},
      {recording_bytes(meta_json(R"("formatVersion":3)"), samples),
       "unsupported recording version or game", "version 3"},
      {recording_bytes(meta_json(R"("formatVersion":1,"game":"xbox")"), samples),
       "corrupted recording metadata: unknown variant `xbox`, expected one of `gt7`, `f1`, "
       "`forza`, `fh`, `ac`, `acc`, `acevo`, `ams2`, `lmu`, `iracing` at line 1 column 32",
       "an unknown game"},
      {recording_bytes(R"({"formatVersion":1,"appVersion":"0.7.0","startedUnixMs":1,)"
                       R"("sessionId":"s","carCode":0,"carName":"","packetMode":"AUTO",)"
                       R"("source":"live"})",
                       samples),
       "corrupted recording metadata: missing field `trackName` at line 1 column 135",
       "no track name"},
      {recording_bytes(meta_json(kGt7 + R"(,"formatVersion":1)"), samples),
       "corrupted recording metadata: duplicate field `formatVersion` at line 1 column 47",
       "a repeated key"},
      {recording_bytes(meta_json(kGt7 + R"(,"comment":"new")"), samples), "(read 1)",
       "an unknown key"},
      {recording_bytes(meta_json(R"("formatVersion":-1)"), samples),
       "corrupted recording metadata: invalid value: integer `-1`, expected u32 at line 1 "
       "column 19",
       "a negative version"},
      {recording_bytes(meta_json() + "x", samples),
       "corrupted recording metadata: trailing characters at line 1 column 203",
       "text after the metadata"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.bytes), c.want) << c.why;
}

TEST(RecordingReader, MetadataReadsEveryKey) {
  // With no game key the game must come back as Gt7, and a recording without samples is still a
  // valid one.
  auto r = read(recording_bytes(meta_json(R"("formatVersion":1)"), {}));
  ASSERT_TRUE(r) << r.error();
  const RecordingMeta want{1,     model::GameId::Gt7, "0.7.0", 1767225600000, "s-1", 3345,
                           "Car", std::nullopt,       "AUTO",  "live",        "Spa"};
  EXPECT_EQ(r->meta, want);
  EXPECT_TRUE(r->samples.empty());
  std::string with_category = meta_json(R"("formatVersion":1)");
  // Replaces the first null in the text, so this depends on category being the first key that
  // meta_json writes as null.
  with_category.replace(with_category.find("null"), 4, R"("GR3")");
  auto grouped = read(recording_bytes(with_category, {}));
  ASSERT_TRUE(grouped) << grouped.error();
  EXPECT_EQ(grouped->meta.category, "GR3");
}

TEST(RecordingReader, PacketSamples) {
  // Types 1 to 4 become kinds 0 to 3, one less than the type. Order is judged among kept samples,
  // here 10, 10 and 11: equal times pass, a step back does not.
  Bytes s;
  append_sample(s, 5, 0, 10);    // skipped: a frame record in a packet recording
  append_sample(s, 6, 7, 10);    // skipped: no such type
  append_sample(s, 10, 1, 296);  // kept as layout A
  append_sample(s, 3, 0, 10);    // skipped, and so not out of order
  append_sample(s, 10, 4, 368);  // the same time is kept
  append_sample(s, 11, 3, 1024, 0x11);
  auto r = read(recording_bytes(meta_json(kGt7), s));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 3u);
  EXPECT_EQ(r->samples[0].kind, 0);
  EXPECT_EQ(r->samples[0].time_ms, 10u);
  EXPECT_EQ(r->samples[0].payload, Bytes(296, 0x5A));
  EXPECT_EQ(r->samples[1].kind, 3);
  EXPECT_EQ(r->samples[2].kind, 2);
  EXPECT_EQ(r->samples[2].payload, Bytes(1024, 0x11));

  struct Case {
    Bytes samples;
    std::string want;
    const char* why;
  };
  Bytes back;
  append_sample(back, 10, 1, 296);
  append_sample(back, 9, 2, 316);
  Bytes big;
  append_sample(big, 0, 1, 1025);
  Bytes big_skipped;
  // The limit of 1,024 bytes applies before the type is looked at, so even a sample that would be
  // skipped fails the whole read.
  append_sample(big_skipped, 0, 0, 1025);
  const Case cases[] = {
      {back, "recording timestamps are out of order", "1 ms back"},
      {big, "recording exceeds replay size limit", "a packet of 1,025 bytes"},
      {big_skipped, "recording exceeds replay size limit", "a skipped sample of 1,025 bytes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error(recording_bytes(meta_json(kGt7), c.samples)), c.want) << c.why;
}

TEST(RecordingReader, FrameSamples) {
  const std::string record = frame_record();
  // Writes a sample whose payload is real text, where append_sample repeats one byte. The size
  // goes out in two bytes, low byte first, so text beyond 65,535 bytes would get a wrong size.
  const auto sample = [](Bytes& out, std::uint32_t t, std::uint8_t type, std::string_view text) {
    varnell_test::append_u32(out, t);
    out.push_back(type);
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    varnell_test::append(out, text);
  };
  Bytes s;
  sample(s, 0, 0, record);
  sample(s, 0, 0, R"({"values":[],"input":{},"meta":[]})");
  std::string largest = R"({"values":[],"input":{},"meta":[]})";
  // Spaces keep the record decodable at the largest size the field can hold; the 1,024-byte packet
  // limit does not apply to frames.
  largest.resize(65'535, ' ');
  sample(s, 16, 0, largest);
  auto r = read(recording_bytes(meta_json(kF1), s));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 3u);
  EXPECT_EQ(varnell_test::as_text(r->samples[0].payload), record);  // the raw text is kept
  EXPECT_EQ(r->samples[0].kind, 0);
  EXPECT_EQ(r->samples[2].payload.size(), 65'535u);

  struct Case {
    Bytes samples;
    std::string want;
    const char* why;
  };
  // The bad cases extend copies of s, whose last time is 16: a sample at 20 is in order and one at
  // 15 is not.
  Bytes packet = s;
  append_sample(packet, 20, 1, 296);
  Bytes bad = s;
  sample(bad, 20, 0, R"({"values":[],"input":{"gear":256},"meta":[]})");
  Bytes back = s;
  sample(back, 15, 1, "x");  // out of order comes before the type
  const Case cases[] = {
      {packet, "invalid recording sample type", "a packet in a frame recording"},
      {bad,
       "invalid recording sample: invalid value: integer `256`, expected u8 at line 1 column "
       "32",
       "a record that does not decode"},
      {back, "recording timestamps are out of order", "1 ms back"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error(recording_bytes(meta_json(kF1), c.samples)), c.want) << c.why;
}

TEST(RecordingReader, DamagedOrCutStreamEndsTheSamples) {
  Bytes s;
  // The fill byte equals the index, so a payload tells which sample it belongs to.
  for (std::uint32_t t = 0; t < 50; ++t) append_sample(s, t, 4, 368, static_cast<std::uint8_t>(t));
  const Bytes whole = recording_bytes(meta_json(kGt7), s);
  // Offset of the gzip stream: 8 bytes of magic, 4 of length, then the metadata.
  const std::size_t head = 12 + meta_json(kGt7).size();
  std::size_t previous = 0;
  // The first cut leaves no stream byte at all and must still read. More bytes may never give
  // fewer samples. Steps of 97 can miss the full size, hence the separate read of the whole below.
  for (std::size_t cut = head; cut <= whole.size(); cut += 97) {
    auto r = read(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    ASSERT_TRUE(r) << cut << ": " << r.error();
    ASSERT_GE(r->samples.size(), previous) << cut;
    previous = r->samples.size();
    // A sample cut in its middle must be left out, not returned short.
    for (std::size_t i = 0; i < r->samples.size(); ++i)
      ASSERT_EQ(r->samples[i].payload, Bytes(368, static_cast<std::uint8_t>(i))) << cut;
  }
  EXPECT_EQ(read(whole)->samples.size(), 50u);

  Bytes damaged = whole;
  damaged[head + 2] = 9;  // no such compression method: the stream ends before its first byte
  auto r = read(damaged);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->samples.empty());

  Bytes not_gzip(whole.begin(), whole.begin() + static_cast<long>(head));
  varnell_test::append(not_gzip, "no gzip here");
  r = read(not_gzip);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->samples.empty());

  Bytes trailer = whole;  // a checksum error at the end keeps the samples before it
  // A gzip member ends with a four-byte CRC and a four-byte length, so the sixth byte from the end
  // lies in the CRC.
  trailer[trailer.size() - 6] ^= 0xFF;
  r = read(trailer);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples.size(), 50u);
}

TEST(RecordingReader, SampleCountLimitCountsSkippedSamples) {
  Bytes s;
  // Every hundredth sample is of type 0 and skipped. The default limit takes the first 648,000, of
  // which 6,480 are skipped and 641,520 kept, and the last has time 647,999. Reaching the limit is
  // no error.
  for (std::uint32_t i = 0; i < 648'005; ++i) append_sample(s, i, i % 100 == 0 ? 0 : 1, 0);
  auto r = read(recording_bytes(meta_json(kGt7), s));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples.size(), 648'000u - 6'480u);
  EXPECT_EQ(r->samples.back().time_ms, 647'999u);

  ReadLimits small;
  // The skipped first sample uses up one of the three, the next two are kept, and the fourth is
  // not reached.
  small.samples = 3;
  Bytes three_read;
  append_sample(three_read, 0, 0, 4);
  append_sample(three_read, 1, 1, 4);
  append_sample(three_read, 2, 1, 4);
  append_sample(three_read, 3, 1, 4);
  r = read(recording_bytes(meta_json(kGt7), three_read), small);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples.size(), 2u);
}

TEST(RecordingReader, PayloadTotalLimit) {
  ReadLimits small;
  // Unlike the sample count, passing this total refuses the recording: 300 + 300 + 400 is
  // accepted, one byte more is not.
  small.payload_total = 1000;
  Bytes s;
  append_sample(s, 0, 1, 300);
  append_sample(s, 1, 0, 300);  // skipped, but counted
  append_sample(s, 2, 1, 400);  // 1,000: at the limit
  EXPECT_EQ(read_error(recording_bytes(meta_json(kGt7), s), small), "(read 2)");
  append_sample(s, 3, 1, 1);
  EXPECT_EQ(read_error(recording_bytes(meta_json(kGt7), s), small),
            "recording exceeds replay size limit");
}

TEST(RecordingReader, FileEntry) {
  varnell_test::TempDir dir;
  EXPECT_EQ(read_recording_file(dir / "missing.gt7rec").error(), "No such file or directory");
  // A directory gives the same error as a file without the magic, not a system error text.
  EXPECT_EQ(read_recording_file(dir.path()).error(), "not a GT7 recording");
  Bytes s;
  // 3,000 samples of 7 + 316 bytes make 969,000 bytes before compression; the fill byte wraps to 0
  // after 255.
  for (std::uint32_t t = 0; t < 3000; ++t)
    append_sample(s, t, 2, 316, static_cast<std::uint8_t>(t));
  const Bytes bytes = recording_bytes(meta_json(kGt7), s);
  varnell_test::write_file(dir / "a.gt7rec", varnell_test::as_text(bytes));
  auto from_file = read_recording_file(dir / "a.gt7rec");
  ASSERT_TRUE(from_file) << from_file.error();
  auto from_memory = read(bytes);
  EXPECT_EQ(from_file->samples, from_memory->samples);
  EXPECT_EQ(from_file->meta, from_memory->meta);
}

}  // namespace
}  // namespace varnell_core::recorder::file
