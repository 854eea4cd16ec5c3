/*
 * Checks the devtools recording command on files and records built by the tests themselves. The
 * info tests write a recording to a temporary folder, first from hand-made bytes and then through
 * the recording writer, and compare the printed metadata, sample counts and time range or the
 * error sentence. The frame test pipes one encoded frame record through the command and expects
 * the same text back, less the meta pairs the reader drops.
 */
#include <gtest/gtest.h>

#include <string>

#include "recorder/file/recording_writer.h"
#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"
#include "support/paths.h"
#include "support/recording_bytes.h"
#include "support/run_command.h"

namespace model = varnell_core::model;

namespace {

using varnell_test::append_sample;
using varnell_test::Bytes;
using varnell_test::run_devtools;

const std::string kMeta = varnell_test::meta_json();
// The same metadata as kMeta in the form info prints it, which the successful cases wrap in their
// expected output.
const std::string kMetaOut =
    R"({"formatVersion":1,"game":"gt7","appVersion":"0.7.0","startedUnixMs":1767225600000,)"
    R"("sessionId":"s-1","carCode":3345,"carName":"Car","category":null,"packetMode":"AUTO",)"
    R"("source":"live","trackName":"Spa"})";

TEST(DevtoolsRecording, InfoCountsSamplesOrGivesTheSentence) {
  varnell_test::TempDir dir;
  // Arguments are time, kind and payload length. Kinds 1 to 4 fill the four slots of the printed
  // kinds, so one sample of kind 1 and two of kind 4 give [1,0,0,2]. The kind 0 sample at 20 ms
  // counts in neither samples nor kinds.
  Bytes s;
  append_sample(s, 16, 1, 296);
  append_sample(s, 16, 4, 368);
  append_sample(s, 20, 0, 12);  // skipped
  append_sample(s, 33, 4, 368);
  // Time steps back from 16 to 15, which is refused, whereas the two samples sharing 16 ms above
  // are accepted.
  Bytes back;
  append_sample(back, 16, 1, 296);
  append_sample(back, 15, 1, 296);
  struct Case {
    Bytes bytes;
    int exit_code;
    std::string out;  // stdout on success, stderr otherwise
    const char* why;
  };
  // Version 2 is refused here together with gt7; the next test shows info accepting version 2 for
  // another game.
  const Case cases[] = {
      {varnell_test::recording_bytes(kMeta, s), 0,
       R"({"meta":)" + kMetaOut +
           R"(,"samples":3,"kinds":[1,0,0,2],"firstMs":16,"lastMs":33})"
           "\n",
       "packet samples"},
      {varnell_test::recording_bytes(kMeta, {}), 0,
       R"({"meta":)" + kMetaOut +
           R"(,"samples":0,"kinds":[0,0,0,0],"firstMs":null,"lastMs":null})"
           "\n",
       "no samples"},
      {varnell_test::recording_bytes(kMeta, back), 1,
       "error: recording timestamps are out of order\n", "out of order"},
      {Bytes{'G', 'T', '7'}, 1, "error: not a GT7 recording\n", "too short"},
      {varnell_test::recording_bytes(varnell_test::meta_json(R"("formatVersion":2)"), s), 1,
       "error: unsupported recording version or game\n", "version 2 of gt7"},
  };
  for (const Case& c : cases) {
    // The same path is rewritten for each case, so a run sees only its own bytes.
    varnell_test::write_file(dir / "r.gt7rec", varnell_test::as_text(c.bytes));
    const auto r = run_devtools({"recording", "info", (dir / "r.gt7rec").string()});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.why << ": " << r.err;
    EXPECT_EQ(c.exit_code == 0 ? r.out : r.err, c.out) << c.why;
  }
  const auto missing = run_devtools({"recording", "info", (dir / "none.gt7rec").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "error: No such file or directory\n");
  EXPECT_EQ(run_devtools({"recording", "info"}).exit_code, 2);
}

TEST(DevtoolsRecording, InfoOfAWrittenFrameRecording) {
  using namespace varnell_core::recorder;
  varnell_test::TempDir dir;
  file::RecordingMeta meta{2,        varnell_core::model::GameId::Lmu,
                           "0.7.0",  5,
                           "s",      0,
                           "",       std::nullopt,
                           "AUTO",   "live",
                           "Le Mans"};
  auto writer = file::write_recording_header(dir / "lmu.gt7rec", meta);
  ASSERT_TRUE(writer) << writer.error();
  const std::string record = *frame::encode_recorded_frame(varnell_test::full_game_frame());
  // The payload is a view of the bytes of record, which therefore has to outlive both writes.
  // Unlike in the gt7 recording above, kind 0 is counted here, in the first slot: [2,0,0,0].
  for (std::uint32_t t : {0u, 17u})
    ASSERT_TRUE(file::write_recording_sample(
        *writer, t, 0, {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}));
  // Finishing takes the writer over and has to come before info opens the file.
  ASSERT_TRUE(file::finish_recording(std::move(*writer)));
  const auto r = run_devtools({"recording", "info", (dir / "lmu.gt7rec").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("game":"lmu")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("samples":2,"kinds":[2,0,0,0],"firstMs":0,"lastMs":17})"),
            std::string::npos)
      << r.out;
}

TEST(DevtoolsRecording, FrameWritesTheRecordBack) {
  const std::string record =
      *varnell_core::recorder::frame::encode_recorded_frame(varnell_test::full_game_frame());
  auto r = run_devtools({"recording", "frame"}, record);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The two meta pairs the reader drops are gone; everything else is as written.
  std::string want = record;
  // Each text starts with its comma so that the array stays valid JSON once the pair is cut out.
  // If the encoded frame lacked one of them, find would return npos and erase would throw, so the
  // test cannot pass without the pairs.
  for (const char* dropped : {R"(,["vehicle.class","GT3"])", R"(,["session.type","race"])"})
    want.erase(want.find(dropped), std::string(dropped).size());
  EXPECT_EQ(r.out, want + "\n");
  r = run_devtools({"recording", "frame"}, r.out);  // and again: the same text
  EXPECT_EQ(r.out, want + "\n");

  // 256 is one above the largest u8, and its last digit is byte 32 of the input.
  r = run_devtools({"recording", "frame"}, R"({"values":[],"input":{"gear":256},"meta":[]})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "error: invalid recording sample: invalid value: integer `256`, expected u8 at line "
            "1 column 32\n");
}

}  // namespace
