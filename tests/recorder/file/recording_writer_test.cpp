#include "recorder/file/recording_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recorder/file/recording_meta.h"
#include "recorder/file/recording_reader.h"
#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"
#include "support/paths.h"
#include "support/recording_bytes.h"

namespace varnell_core::recorder::file {
namespace {

using varnell_test::Bytes;

RecordingMeta gt7_meta() {
  return {1,           model::GameId::Gt7,
          "0.7.0",     1767225600000,
          "session-a", 3345,
          "Car",       "GR3",
          "C",         "live",
          "Spa"};
}

// A frame recording's metadata.
RecordingMeta f1_meta() {
  RecordingMeta meta = gt7_meta();
  meta.formatVersion = 2;
  meta.game = model::GameId::F1;
  meta.category = std::nullopt;
  return meta;
}

// A deciphered packet of `size` bytes that differs from sample to sample.
Bytes packet(std::size_t size, std::uint32_t n) {
  Bytes p(size);
  for (std::size_t i = 0; i < size; ++i)
    p[i] = static_cast<std::uint8_t>((i * 7 + n * 13) ^ (n >> 3));
  return p;
}

TEST(RecordingWriter, Gt7RecordingReadsBack) {
  varnell_test::TempDir dir;
  const auto path = dir / "session-1767225600000.gt7rec";
  auto writer = write_recording_header(path, gt7_meta());
  ASSERT_TRUE(writer) << writer.error();
  constexpr std::size_t kSizes[] = {296, 316, 344, 368};
  for (std::uint32_t n = 0; n < 1500; ++n)
    ASSERT_TRUE(write_recording_sample(*writer, n * 16, static_cast<std::uint8_t>(n % 4 + 1),
                                       packet(kSizes[n % 4], n)));
  EXPECT_EQ(writer->samples_written(), 1500u);
  ASSERT_TRUE(finish_recording(std::move(*writer)));

  auto r = read_recording_file(path);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->meta, gt7_meta());
  ASSERT_EQ(r->samples.size(), 1500u);
  for (std::uint32_t n = 0; n < 1500; ++n) {
    ASSERT_EQ(r->samples[n].time_ms, n * 16);
    ASSERT_EQ(r->samples[n].kind, n % 4);
    ASSERT_EQ(r->samples[n].payload, packet(kSizes[n % 4], n));
  }

  // The layout: magic, length, the compact metadata, one gzip member at the fastest level.
  const Bytes bytes = varnell_test::read_bytes_of(path);
  const std::string meta = recording_meta_json(gt7_meta());
  EXPECT_EQ(varnell_test::as_text(Bytes(bytes.begin(), bytes.begin() + 8)),
            std::string("GT7REC\x01\x0A", 8));
  EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24,
            static_cast<int>(meta.size()));
  EXPECT_EQ(varnell_test::as_text(Bytes(bytes.begin() + 12, bytes.begin() + 12 + meta.size())),
            meta);
  const std::size_t gz = 12 + meta.size();
  EXPECT_EQ(bytes[gz], 0x1F);
  EXPECT_EQ(bytes[gz + 1], 0x8B);
  EXPECT_EQ(bytes[gz + 8], 4);  // XFL: the fastest compression
  EXPECT_EQ(meta,
            R"({"formatVersion":1,"game":"gt7","appVersion":"0.7.0","startedUnixMs":1767225600000,)"
            R"("sessionId":"session-a","carCode":3345,"carName":"Car","category":"GR3",)"
            R"("packetMode":"C","source":"live","trackName":"Spa"})");
}

TEST(RecordingWriter, FrameRecordingReadsBack) {
  varnell_test::TempDir dir;
  const auto path = dir / "f1.gt7rec";
  const RecordingMeta meta = f1_meta();
  auto writer = write_recording_header(path, meta);
  ASSERT_TRUE(writer) << writer.error();
  games::GameFrame frame = varnell_test::full_game_frame();
  for (std::uint32_t n = 0; n < 10; ++n) {
    frame.input.lap_count = static_cast<std::int32_t>(n);
    const std::string record = *frame::encode_recorded_frame(frame);
    ASSERT_TRUE(write_recording_sample(
        *writer, n, 0, {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}));
  }
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  auto r = read_recording_file(path);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->meta, meta);
  ASSERT_EQ(r->samples.size(), 10u);
  auto back = frame::decode_recorded_frame(r->samples[9].payload);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->input.lap_count, 9);
  EXPECT_EQ(back->standings, frame.standings);
}

TEST(RecordingWriter, EmptyRecordingAndCompletionOnDrop) {
  varnell_test::TempDir dir;
  {
    auto writer = write_recording_header(dir / "empty.gt7rec", gt7_meta());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(finish_recording(std::move(*writer)));
  }
  auto r = read_recording_file(dir / "empty.gt7rec");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->samples.empty());
  {
    auto writer = write_recording_header(dir / "dropped.gt7rec", gt7_meta());
    ASSERT_TRUE(writer);
    for (std::uint32_t n = 0; n < 10; ++n)
      ASSERT_TRUE(write_recording_sample(*writer, n, 4, packet(368, n)));
  }  // dropped unfinished: completed as far as it can be
  r = read_recording_file(dir / "dropped.gt7rec");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples.size(), 10u);
  // A complete member: the whole stream inflates and ends with its trailer.
  const Bytes bytes = varnell_test::read_bytes_of(dir / "dropped.gt7rec");
  const std::size_t gz = 12 + recording_meta_json(gt7_meta()).size();
  const auto size = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8 |
                    bytes[bytes.size() - 2] << 16 | bytes[bytes.size() - 1] << 24;
  EXPECT_EQ(size, 10 * (7 + 368));  // ISIZE of the trailer
  EXPECT_GT(bytes.size(), gz + 18);
}

// What the system holds right after the 600th sample decompresses up to that sample, so a
// file left by a crash replays to there.
TEST(RecordingWriter, EverySixHundredthSampleReachesTheSystem) {
  varnell_test::TempDir dir;
  const auto path = dir / "crash.gt7rec";
  auto writer = write_recording_header(path, gt7_meta());
  ASSERT_TRUE(writer);
  std::uint32_t n = 0;
  for (; n < 599; ++n) ASSERT_TRUE(write_recording_sample(*writer, n, 4, packet(368, n)));
  // Until then the header may still wait in the file buffer.
  auto before = read_recording_file(path);
  if (before) {
    EXPECT_LT(before->samples.size(), 599u);
  }
  for (; n < 600; ++n) ASSERT_TRUE(write_recording_sample(*writer, n, 4, packet(368, n)));
  auto at = read_recording_file(path);
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(at->samples.size(), 600u);
  EXPECT_EQ(at->samples.back().payload, packet(368, 599));
  for (; n < 1200; ++n) ASSERT_TRUE(write_recording_sample(*writer, n, 4, packet(368, n)));
  EXPECT_EQ(read_recording_file(path)->samples.size(), 1200u);
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  EXPECT_EQ(read_recording_file(path)->samples.size(), 1200u);
}

// Regression: a flush whose output filled the compressor's buffer was taken as done once the
// buffer was drained, so the end of a recording of full frames (the final blocks and the
// trailer) never reached the file and a crash lost the samples since the last sync flush.
TEST(RecordingWriter, FramesFillingTheBufferAtAFlushStillEndTheMember) {
  varnell_test::TempDir dir;
  const auto path = dir / "frames.gt7rec";
  auto writer = write_recording_header(path, f1_meta());
  ASSERT_TRUE(writer);
  games::GameFrame frame = varnell_test::full_game_frame();
  for (std::uint32_t n = 0; n < 1'500; ++n) {
    frame.input.lap_count = static_cast<std::int32_t>(n);
    frame.values[n % frame.values.size()] = n * 0.37;
    if (frame.standings) (*frame.standings)[n % 20].gapMs = n * 1.5;
    const std::string record = *frame::encode_recorded_frame(frame);
    ASSERT_TRUE(write_recording_sample(
        *writer, n * 16, 0, {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}));
    if ((n + 1) % 600 == 0) {
      auto at = read_recording_file(path);
      ASSERT_TRUE(at) << at.error();
      EXPECT_EQ(at->samples.size(), n + 1) << "after sample " << n + 1;
    }
  }
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  EXPECT_TRUE(varnell_test::gzip_member_complete(path));
  EXPECT_EQ(read_recording_file(path)->samples.size(), 1'500u);
}

// The file the writer made before it ran raw deflate with a CRC of its own: zlib's gzip member
// over the same pieces (each sample's header, then its payload) through the writer's output
// buffer, a sync flush after every 600th sample, finished. The oracle of the member's bytes.
Bytes zlib_member_file(const RecordingMeta& meta, const std::vector<Bytes>& payloads,
                       const std::vector<std::uint8_t>& types) {
  const std::string json = recording_meta_json(meta);
  Bytes out = {'G', 'T', '7', 'R', 'E', 'C', 0x01, 0x0A};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(json.size() >> (8 * i)));
  out.insert(out.end(), json.begin(), json.end());
  z_stream z{};
  gz_header header{};
  header.os = 255;
  EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  deflateSetHeader(&z, &header);
  // One 32 KiB output buffer, handed on when a call fills it, at each sync flush and at the
  // end, as the writer hands its buffer to the file.
  std::vector<std::uint8_t> buffer(32 * 1024);
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(buffer.size());
  const auto drain = [&] {
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
  };
  const auto run = [&](const std::uint8_t* data, std::size_t size, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int code = deflate(&z, flush);
      const bool filled = z.avail_out == 0;
      if (filled || code == Z_STREAM_END) drain();
      if (code == Z_STREAM_END || code == Z_STREAM_ERROR) return;
      if (!filled && z.avail_in == 0 && (flush == Z_NO_FLUSH || flush == Z_SYNC_FLUSH)) return;
      if (!filled && flush == Z_FINISH) return;  // cannot go on; the comparison fails
    }
  };
  for (std::size_t n = 0; n < payloads.size(); ++n) {
    const auto time = static_cast<std::uint32_t>(n * 16);
    const auto size = static_cast<std::uint16_t>(payloads[n].size());
    const std::uint8_t head[7] = {static_cast<std::uint8_t>(time),
                                  static_cast<std::uint8_t>(time >> 8),
                                  static_cast<std::uint8_t>(time >> 16),
                                  static_cast<std::uint8_t>(time >> 24),
                                  types[n],
                                  static_cast<std::uint8_t>(size),
                                  static_cast<std::uint8_t>(size >> 8)};
    run(head, sizeof head, Z_NO_FLUSH);
    run(payloads[n].data(), payloads[n].size(), Z_NO_FLUSH);
    if ((n + 1) % 600 == 0) {
      run(nullptr, 0, Z_SYNC_FLUSH);
      drain();
    }
  }
  run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// Oracle: frame records and packets, well past the window and three sync flushes, give the
// bytes zlib's own gzip member gave, finished or dropped unfinished.
TEST(RecordingWriter, MemberIsZlibsGzipMemberByteForByte) {
  varnell_test::TempDir dir;
  games::GameFrame frame = varnell_test::full_game_frame();
  std::vector<Bytes> payloads;
  std::vector<std::uint8_t> types;
  for (std::uint32_t n = 0; n < 2'000; ++n) {
    if (n % 3 == 0) {
      frame.input.lap_count = static_cast<std::int32_t>(n);
      frame.values[n % frame.values.size()] = n * 0.37;
      const std::string record = *frame::encode_recorded_frame(frame);
      payloads.emplace_back(record.begin(), record.end());
      types.push_back(0);
    } else {
      payloads.push_back(packet(296 + n % 73, n));
      types.push_back(static_cast<std::uint8_t>(n % 4 + 1));
    }
  }
  for (bool finished : {true, false}) {
    const auto path = dir / (finished ? "finished.gt7rec" : "dropped.gt7rec");
    {
      auto writer = write_recording_header(path, gt7_meta());
      ASSERT_TRUE(writer) << writer.error();
      for (std::size_t n = 0; n < payloads.size(); ++n)
        ASSERT_TRUE(write_recording_sample(*writer, static_cast<std::uint32_t>(n * 16), types[n],
                                           payloads[n]));
      if (finished) {
        ASSERT_TRUE(finish_recording(std::move(*writer)));
      }
    }
    EXPECT_EQ(varnell_test::read_bytes_of(path), zlib_member_file(gt7_meta(), payloads, types))
        << (finished ? "finished" : "dropped");
  }
  // An empty recording too: the header, the empty final block and the trailer.
  auto writer = write_recording_header(dir / "empty.gt7rec", gt7_meta());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  EXPECT_EQ(varnell_test::read_bytes_of(dir / "empty.gt7rec"),
            zlib_member_file(gt7_meta(), {}, {}));
}

TEST(RecordingWriter, PayloadSizeLimit) {
  varnell_test::TempDir dir;
  RecordingMeta meta = gt7_meta();
  meta.formatVersion = 2;
  meta.game = model::GameId::Ac;
  auto writer = write_recording_header(dir / "big.gt7rec", meta);
  ASSERT_TRUE(writer);
  std::string largest = R"({"values":[],"input":{},"meta":[]})";
  largest.resize(65'536, ' ');
  const auto* data = reinterpret_cast<const std::uint8_t*>(largest.data());
  auto refused = write_recording_sample(*writer, 0, 0, {data, 65'536});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "recording sample exceeds size limit");
  EXPECT_EQ(writer->samples_written(), 0u);
  ASSERT_TRUE(write_recording_sample(*writer, 1, 0, {data, 65'535}));
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  auto r = read_recording_file(dir / "big.gt7rec");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 1u);  // nothing of the refused sample was written
  EXPECT_EQ(r->samples[0].time_ms, 1u);
  EXPECT_EQ(r->samples[0].payload.size(), 65'535u);
}

TEST(RecordingWriter, ReplacesAFileAndNeverWritesThroughALink) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "old.gt7rec", "old content, longer than nothing");
  auto writer = write_recording_header(dir / "old.gt7rec", gt7_meta());
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  EXPECT_TRUE(read_recording_file(dir / "old.gt7rec"));

  varnell_test::write_file(dir / "target", "keep");
  std::filesystem::create_symlink(dir / "target", dir / "link.gt7rec");
  writer = write_recording_header(dir / "link.gt7rec", gt7_meta());
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE(finish_recording(std::move(*writer)));
  EXPECT_EQ(varnell_test::read_file(dir / "target"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.gt7rec"));
  EXPECT_TRUE(read_recording_file(dir / "link.gt7rec"));

  auto missing = write_recording_header(dir / "no" / "such.gt7rec", gt7_meta());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace varnell_core::recorder::file
