/*
 * Tests the step that turns the text of a shared file into a checked import, before anything is
 * stored. It covers three things: which files are refused and with which text, which laps or blobs
 * are dropped while the rest is kept, and how the remaining values are cleaned and clamped. Most
 * tests take a valid file of two laps, change one member and look at the outcome. Several guard
 * resources, since a small file can claim far more memory than its size suggests.
 */
#include "share/session_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "codec/base64.h"
#include "codec/deflate.h"
#include "codec/gzip.h"
#include "share_fixtures.h"

namespace varnell_core::share {
namespace {

using json::Value;
using varnell_test::share::file_lap;
using varnell_test::share::file_with;
using varnell_test::share::two_lap_file;

// A fixed import time, so the clamped times can be compared exactly.
constexpr std::int64_t kNow = 1'700'000'000'000;

Result<PreparedImport> prepare(const Value& file) {
  return prepare_session_import(json::dump(file), kNow);
}

// "(read)" differs from the refusal texts, so a file accepted by mistake fails the comparison with
// a clear message.
std::string refusal(const std::string& text) {
  auto prepared = prepare_session_import(text, kNow);
  return prepared ? "(read)" : prepared.error();
}

TEST(PrepareSessionImport, RefusesForeignNewerBrokenAndEmptyFilesWithTheirTexts) {
  // Starts from a fresh valid file on each call, so a case differs from it in one member alone.
  // The JSON pointer reaches nested places: "/laps/1/trace" is the trace of the second lap.
  const auto with = [](const char* pointer, Value value) {
    Value file = two_lap_file();
    file[json::Value::json_pointer(pointer)] = std::move(value);
    return json::dump(file);
  };
  // Removes a top-level member, or with `inner` one inside it, to tell an absent key from a null
  // or mistyped one.
  const auto without = [](const char* key, const char* inner = nullptr) {
    Value file = two_lap_file();
    if (inner)
      file[key].erase(inner);
    else
      file.erase(key);
    return json::dump(file);
  };
  Value laps1001 = Value::array();
  const Value one_lap = file_lap("", 1, 1'000);
  // Each of these laps is acceptable alone, so the count is what gets the list refused.
  for (int i = 0; i < 1001; ++i) laps1001.push_back(one_lap);
  struct Case {
    std::string text;
    std::string_view error;
    const char* why;
  } cases[] = {
      {"[1]", kNotASessionFile, "an array"},
      {"", kNotASessionFile, "an empty text"},
      {"{\"format\":\"orvane7-session\"", kNotASessionFile, "not JSON"},
      {without("format"), kNotASessionFile, "no format"},
      {with("/format", "Orvane7-Session"), kNotASessionFile, "format in other letter case"},
      {with("/format", 7), kNotASessionFile, "format not a string"},
      {with("/version", 3), kNewerVersion, "version 3"},
      {with("/version", "2"), kNewerVersion, "version as a string"},
      {without("version"), kNewerVersion, "no version"},
      {with("/version", 2.0), kNewerVersion, "2.0 is a float token"},
      {with("/version", -1), kNewerVersion, "negative"},
      {with("/version", nullptr), kNewerVersion, "null"},
      {with("/laps", Value::array()), kNoLaps, "no lap"},
      {with("/laps", laps1001), kNoLaps, "1,001 laps"},
      {without("session", "carCode"), kDamagedFile, "no carCode"},
      {with("/session/carCode", 2147483648LL), kDamagedFile, "carCode beyond 32 bits"},
      {with("/session/startedMs", 1.5), kDamagedFile, "a fraction"},
      {with("/session/gameId", "gt8"), kDamagedFile, "a game id naming nothing"},
      {with("/session/sessionType", "sprint"), kDamagedFile, "an unknown session type"},
      {with("/session/fuelUnit", "gal"), kDamagedFile, "an unknown fuel unit"},
      {with("/session/category", 3), kDamagedFile, "category of another type"},
      {without("driver"), kDamagedFile, "no driver"},
      {with("/exportedMs", "5"), kDamagedFile, "exportedMs as a string"},
      {without("appVersion"), kDamagedFile, "no appVersion"},
      {with("/laps/0/summary", Value::object()), kDamagedFile, "an unreadable summary"},
      {with("/laps/1/trace", 5), kDamagedFile, "a trace that is no string"},
      {with("/laps", Value::object()), kDamagedFile, "laps not an array"},
      {with("/session", "s1"), kDamagedFile, "session not an object"},
      {with("/laps/1", 7), kDamagedFile, "a lap that is no object"},
  };
  // Broken JSON gets the same answer as a foreign format, even after a correct `format`. A version
  // must be an integer token from 0 to 2; what else stands there counts as newer. A carCode of
  // 2,147,483,648 is one more than 32 signed bits hold.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.error) << c.why;

  // One lap fewer gives 1,000, the largest count that is accepted.
  laps1001.erase(laps1001.size() - 1);
  auto thousand = prepare(file_with(laps1001));
  ASSERT_TRUE(thousand) << thousand.error();
  EXPECT_EQ(thousand->laps.size(), 1000u);
}

// `n` zeros as a JSON array: the text that costs the most tree per byte.
std::string tiny_values(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += i ? ",0" : "0";
  return out + "]";
}

// Regression: the whole text became one value tree (about 32 bytes per byte of tiny values)
// before its format was even looked at.
TEST(PrepareSessionImport, ReadsAsAStreamAndRefusesFromTheLeadingMembers) {
  const std::string file = json::dump(two_lap_file());
  const std::string zeros = tiny_values(150'000);
  std::string lap_with_zeros = file;
  // Puts the zeros inside a lap object. There they count against that lap's budget even under a
  // key nobody reads, whereas under an unknown top-level key they are skipped.
  lap_with_zeros.insert(lap_with_zeros.find("\"summary\""), "\"pad\":" + zeros + ",");
  // `file.substr(1)` drops the opening brace, so that a member can be put in front of the others.
  // The version 3 text is cut off on purpose: read to its end it would be broken JSON and get
  // kNotASessionFile, so kNewerVersion proves that the refusal came earlier.
  const struct Case {
    std::string text;
    std::string_view error;  // empty: read, with 2 laps
    const char* why;
  } cases[] = {
      {"{\"pad\":" + zeros + "," + file.substr(1), "", "tiny values under an ignored key"},
      {"{\"laps\":[]," + file.substr(1), "", "the later of two laps members"},
      {"{\"format\":\"other\",\"pad\":" + zeros + ",[", kNotASessionFile,
       "another format first: refused before the rest"},
      {"{\"format\":\"orvane7-session\",\"version\":3,\"x\":[", kNewerVersion,
       "a newer version second: refused before the rest"},
      {"{\"pad\":" + zeros + "}", kNotASessionFile, "tiny values and no format"},
      {"{\"pad\":" + zeros + "," + file.substr(1, file.size() - 2), kNotASessionFile, "cut short"},
      {lap_with_zeros, kDamagedFile, "one lap's tree beyond its budget"},
      {"\xEF\xBB\xBF" + file, "", "a byte-order mark"},
  };
  for (const Case& c : cases) {
    auto prepared = prepare_session_import(c.text, kNow);
    if (c.error.empty()) {
      ASSERT_TRUE(prepared) << c.why << ": " << prepared.error();
      EXPECT_EQ(prepared->laps.size(), 2u) << c.why;
    } else {
      EXPECT_EQ(prepared ? "(read)" : prepared.error(), c.error) << c.why;
    }
  }
}

// The memory bound itself, in a child whose address space the test limits: 4 × the text
// + 64 MiB beyond what the process already uses. A tree of the text would need far more.
TEST(PrepareSessionImport, TinyValuesStayWithinFourTimesTheirSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory defeats an address-space limit";
#else
  const std::string zeros = tiny_values(8'000'000);  // 16 MB of text
  // Built before the fork, so the child already holds the text when it measures its own use, and
  // the allowance is left to the reading alone.
  const std::string text = "{\"pad\":" + zeros + "," + json::dump(two_lap_file()).substr(1);
  // An address-space limit holds for a whole process, so a child takes it and the test runner
  // keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through `_exit`, which runs no exit handlers and does not write out buffered
  // output inherited from the parent a second time.
  if (child == 0) {
    // The first number in statm is the total size in pages. If it cannot be read, 0 remains, which
    // makes the limit tighter, not looser.
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const auto used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    // For 16 MB of text this allows about 131 MB more. A tree at some 32 bytes per byte would take
    // around 512 MB and run into the limit.
    const rlimit limit{used + 4 * text.size() + (64u << 20), used + 4 * text.size() + (64u << 20)};
    ::setrlimit(RLIMIT_AS, &limit);
    int code = 2;
    // Hitting the limit shows up as bad_alloc, which gets an exit code of its own so the parent
    // can tell it from a refusal.
    try {
      auto prepared = prepare_session_import(text, kNow);
      code = prepared && prepared->laps.size() == 2 ? 0 : 1;
    } catch (const std::bad_alloc&) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit code exists only if the child ended by itself; after a crash by signal the next check
  // would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 3: out of memory";
#endif
}

// Regression: a lap whose trace decoded to 23 MB was imported, and a thousand of them made
// every reader of the session need gigabytes.
TEST(PrepareSessionImport, ALapWhoseBlobsClaimMoreThanALiveLapIsDropped) {
  // 72,000 points of 80 constant channels: a few hundred bytes compressed.
  std::vector<std::uint8_t> bomb = {1};
  // Writes the point count in four bytes, lowest first: 72,000 is 0x11940, so 0x40, 0x19, 0x01,
  // 0x00.
  for (std::uint32_t v : {72'000u})
    for (int i = 0; i < 4; ++i) bomb.push_back(v >> (8 * i));
  bomb.push_back(80);
  bomb.push_back(0);
  // Four zero bytes for each point, 288,000 in all, which compress to almost nothing.
  bomb.resize(bomb.size() + 4 * 72'000, 0);
  // A constant channel takes seven bytes however many points it covers. Decoded, the 80 channels
  // would fill 72,000 × 80 × 4 bytes, about 23 MB.
  for (int k = 0; k < 80; ++k) bomb.insert(bomb.end(), {1, 'c', 1, 0, 0, 0x80, 0x3F});
  const std::string trace_bomb = codec::base64_encode(*codec::gzip_compress(bomb, 6));
  std::vector<std::uint8_t> many = {2};  // 108,001 samples claimed; the header alone
  for (int i = 0; i < 4; ++i) many.push_back(static_cast<std::uint8_t>(108'001u >> (8 * i)));
  const std::string samples_bomb = codec::base64_encode(*codec::deflate_raw(many, 6));
  const struct Case {
    const char* member;
    std::string blob;
    const char* why;
  } cases[] = {
      {"trace", trace_bomb, "a trace beyond the largest live trace"},
      {"samples", samples_bomb, "more samples than a live lap records"},
  };
  for (const Case& c : cases) {
    Value file = two_lap_file();
    file["laps"][1][c.member] = c.blob;
    // A blob that merely fails to decode is dropped and its lap stays, as a later test shows. A
    // blob that claims too much costs the whole lap, and here just the first lap is left.
    auto prepared = prepare(file);
    ASSERT_TRUE(prepared) << c.why << ": " << prepared.error();
    ASSERT_EQ(prepared->laps.size(), 1u) << c.why;
    EXPECT_EQ(prepared->laps[0].summary.number, 1) << c.why;
    // With the good lap removed nothing remains, which refuses the file.
    file["laps"].erase(0);
    EXPECT_EQ(refusal(json::dump(file)), kNoReadableLaps) << c.why;
  }
}

// The fault this pins: a small file of many laps of the largest trace each (constant channels
// compress to nothing) imported a session that no export or report could then read. Its
// traces' decoded values are counted from their headers against the request budget: six
// such laps pass it, seven are refused.
TEST(PrepareSessionImport, TracesPastTheRequestBudgetRefuseTheFile) {
  analysis::LapTrace largest;
  // 73 channels stay within what a single lap may hold, unlike the 80 above, so a refusal here can
  // come only from the sum over the laps.
  for (int c = 0; c < 73; ++c)
    largest.channels.push_back({"c" + std::to_string(c), std::vector<float>(72'000, 1.0f)});
  // 72,000 points 50 ms apart fill an hour, the longest lap time the import accepts.
  for (int i = 0; i < 72'000; ++i) largest.time.push_back(static_cast<float>(i * 50));
  const std::string trace = codec::base64_encode(analysis::encode_lap_trace(largest));
  const auto file_of = [&](int laps) {
    Value list = Value::array();
    for (int n = 1; n <= laps; ++n) {
      Value lap = file_lap("L" + std::to_string(n), n, 3'600'000);
      lap["trace"] = trace;
      list.push_back(std::move(lap));
    }
    return file_with(std::move(list));
  };
  // Seven traces hold 36,792,000 channel values and six hold 31,536,000; the budget lies between
  // the two.
  EXPECT_EQ(refusal(json::dump(file_of(7))), kTooLargeFile);
  auto six = prepare(file_of(6));
  ASSERT_TRUE(six) << six.error();
  EXPECT_EQ(six->laps.size(), 6u);
  // The last trace must still be there: the budget refuses a file and does not thin out its laps.
  EXPECT_TRUE(six->laps.back().summary.hasTrace);
}

TEST(PrepareSessionImport, ReadsVersionsZeroToTwoAndOptionalMembersAndTheLastOfARepeatedKey) {
  for (int version : {0, 1, 2}) {
    Value file = two_lap_file();
    file["version"] = version;
    EXPECT_TRUE(prepare(file)) << version;
  }
  Value file = two_lap_file();
  // These three members may be absent, unlike `carCode` or `driver`, and keys the import does not
  // know are passed over.
  file["session"].erase("category");
  file["session"].erase("endedMs");
  file["laps"][0].erase("samples");
  file["laps"][0]["unknown"] = 1;
  file["extra"] = {1, 2};
  auto prepared = prepare(file);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_FALSE(prepared->session.category);
  EXPECT_FALSE(prepared->session.endedMs);

  std::string text = json::dump(two_lap_file());
  // Spliced into the text right after the opening brace, because a Value cannot hold the same key
  // twice.
  text.insert(1, "\"driver\":\"First\",");  // the later "driver" counts
  prepared = prepare_session_import(text, kNow);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->driver, "Ann");
}

TEST(PrepareSessionImport, KeepsOnlyLapsWithAPlausibleTime) {
  Value laps = Value::array();
  // A time has to be above 0 and at most 3,600,000 ms: of these five the third and the last are
  // kept, in file order.
  for (double t : {0.0, -5.0, 3'600'000.0, 3'600'000.5, 1.0}) laps.push_back(file_lap("", 1, t));
  laps.push_back(file_lap("nan", 1, 1));
  // NaN cannot be written in JSON, so null stands in the file; the lap must be dropped although
  // NaN is neither too small nor too large.
  laps.back()["summary"]["timeMs"] = nullptr;  // reads as NaN
  auto prepared = prepare(file_with(laps));
  ASSERT_TRUE(prepared) << prepared.error();
  ASSERT_EQ(prepared->laps.size(), 2u);
  EXPECT_EQ(prepared->laps[0].summary.timeMs, 3'600'000.0);
  EXPECT_EQ(prepared->laps[1].summary.timeMs, 1.0);

  Value dropped = Value::array({file_lap("", 1, 0), file_lap("", 2, 3'600'001)});
  // Laps were present but none survived, which has a text of its own, apart from the kNoLaps of an
  // empty list.
  EXPECT_EQ(refusal(json::dump(file_with(dropped))), kNoReadableLaps);
}

TEST(PrepareSessionImport, KeepsBlobsOnlyWhenTheyDecodeAndAnalysesEachKeptTrace) {
  Value file = two_lap_file();
  // Copied now, because `file` is changed further down and the cases need the original blob.
  const std::string trace = file["laps"][0]["trace"];
  struct Case {
    Value samples;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {file["laps"][0]["samples"].get<std::string>() + "\n", "a line break"},
      {"AAAA", "base64 of bytes that are no samples blob"},
      {trace, "a trace blob is no samples blob"},
      {nullptr, "null"},
  };
  for (const Case& c : cases) {
    // A lap outlives a bad samples blob: `samples` is empty, its flag is false whatever the file
    // said, and the trace beside it comes through byte for byte.
    Value f = two_lap_file();
    f["laps"][0]["samples"] = c.samples;
    auto prepared = prepare(f);
    ASSERT_TRUE(prepared) << c.why;
    const auto& lap = prepared->laps[0];
    EXPECT_FALSE(lap.samples) << c.why;
    EXPECT_FALSE(lap.summary.hasSamples) << c.why;
    ASSERT_TRUE(lap.detail) << c.why;
    EXPECT_TRUE(lap.summary.hasTrace) << c.why;
    EXPECT_EQ(codec::base64_encode(lap.detail->trace), trace) << c.why;
  }

  file["laps"][0]["trace"] = nullptr;
  file["laps"][1]["trace"] = file["laps"][1]["samples"];  // does not decode as a trace
  // The file claims a trace it does not carry. The flag must follow the blob that was kept, or
  // readers would look for a trace that is not there.
  file["laps"][0]["summary"]["hasTrace"] = true;
  auto prepared = prepare(file);
  ASSERT_TRUE(prepared);
  for (const auto& lap : prepared->laps) {
    EXPECT_FALSE(lap.detail);
    EXPECT_FALSE(lap.summary.hasTrace);
    EXPECT_TRUE(lap.samples);
    EXPECT_TRUE(lap.summary.hasSamples);
  }

  auto kept = prepare(two_lap_file());
  ASSERT_TRUE(kept);
  // The file carries no analysis; it is computed from the trace, with lap number and time from the
  // summary. The 39 gaps between 40 points make 78 m, hence the bound of 70.
  auto analysis = analysis::read_lap_analysis(kept->laps[1].detail->analysis);
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->lap, 2);
  EXPECT_EQ(analysis->timeMs, 91'000);
  EXPECT_GT(analysis->lengthM, 70);  // the trace's 40 points, 2 m apart
}

TEST(PrepareSessionImport, SanitisesTextsAndComposesTheOrigin) {
  Value file = two_lap_file();
  // Nothing is left of this name once control characters and outer white space are gone, so "?"
  // takes its place.
  file["driver"] = "\x01\t ";
  file["session"]["id"] = " s1\x02";
  file["session"]["carName"] = "  Car\x7F";
  file["session"]["trackName"] = "Spa\n";
  file["session"]["category"] = "\x03Gr.3";
  file["laps"][0]["summary"]["lapId"] = "\x01\x02 ";  // empty once sanitised: no id
  file["laps"][1]["summary"]["invalidReason"] = " cut\x1B";
  auto prepared = prepare(file);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->driver, "?");
  EXPECT_EQ(prepared->session.driver, "?");
  // Composed from the cleaned id and driver, not the raw ones, so stray characters cannot make one
  // session look like two.
  EXPECT_EQ(prepared->origin, "s1:?");
  EXPECT_EQ(prepared->session.carName, "Car");
  EXPECT_EQ(prepared->session.trackName, "Spa");
  EXPECT_EQ(prepared->session.category, "Gr.3");
  EXPECT_EQ(prepared->laps[0].summary.lapId, "");
  EXPECT_EQ(prepared->laps[1].summary.invalidReason, "cut");
  // The context is stored as read.
  EXPECT_EQ(prepared->session.context.carKey, "gt7:car:24");
  EXPECT_EQ(prepared->session.context.contextOrigin, "telemetry");
}

TEST(PrepareSessionImport, ClampsTheTimesToTheImport) {
  struct Case {
    Value started, ended;
    std::int64_t start;
    std::optional<std::int64_t> end;
    const char* why;
  } cases[] = {
      {kNow + 5, kNow + 9, kNow, kNow, "both in the future"},
      {5'000, 4'000, 5'000, 5'000, "an end before the start"},
      {-7, nullptr, 0, std::nullopt, "before 1970; a null end stays absent"},
      {kNow + 5, 3, kNow, kNow, "an end before the clamped start"},
  };
  // The start is brought between 0 and the import time first, then the end between that start and
  // the import time. In the last case the start becomes kNow, which lifts an end of 3 to kNow as
  // well.
  for (const Case& c : cases) {
    Value file = two_lap_file();
    file["session"]["startedMs"] = c.started;
    file["session"]["endedMs"] = c.ended;
    auto prepared = prepare(file);
    ASSERT_TRUE(prepared) << c.why;
    EXPECT_EQ(prepared->session.startedMs, c.start) << c.why;
    EXPECT_EQ(prepared->session.endedMs, c.end) << c.why;
  }
}

TEST(PrepareSessionImport, AFileWithoutAGameGetsTheLegacyContextOfItsPlainFields) {
  Value file = two_lap_file();
  // An absent `gameId` is allowed, while one that names no game is refused as damaged. The context
  // is then derived from the plain fields, here the category "ACC", and its origin is marked as
  // legacy.
  file["session"].erase("gameId");
  file["session"]["category"] = "ACC";
  auto prepared = prepare(file);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->session.context.gameId, model::GameId::Acc);
  EXPECT_EQ(prepared->session.context.contextOrigin, context::kOriginLegacy);
}

}  // namespace
}  // namespace varnell_core::share
