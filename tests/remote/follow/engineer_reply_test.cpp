/*
 * Checks how the bytes of a driver's reply are read into a call id and an outcome. The id is taken
 * only from a JSON integer that fits 64 unsigned bits and is 0 otherwise; the outcome is a success
 * only when ok is the JSON value true. One loop runs the table through the reader and, for rows
 * with id 0, checks the id alone.
 */
#include "remote/follow/engineer_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnell_core::remote::follow {
namespace {

// The bytes are a view into the text, not a copy, so the text has to live until the reader
// returns.
EngineerReplyRead read(std::string_view text) {
  return read_engineer_reply({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

struct ReplyCase {
  std::string text;
  std::uint64_t id;
  std::optional<std::string> value;  // the result's text, or none for a failure
  std::string error;                 // the failure's text
  const char* why;
};

TEST(EngineerReply, ReadsIdAndOutcome) {
  // A missing error or one that is no text becomes "error", but an empty text is kept as the
  // driver sent it. At the upper edge, 18446744073709551615 is still an id, and one more reads as
  // 0.
  const ReplyCase cases[] = {
      {R"({"id":5,"ok":true,"result":{"a":[1,2]}})", 5, R"({"a":[1,2]})", "", "a result"},
      {R"({"id":5,"ok":true})", 5, "null", "", "ok without result is null"},
      {R"({"id":5,"ok":false})", 5, std::nullopt, "error", "no error text"},
      {R"({"id":5,"ok":false,"error":""})", 5, std::nullopt, "", "an empty error stays empty"},
      {R"({"id":5,"ok":false,"error":"refused"})", 5, std::nullopt, "refused", "the driver's text"},
      {R"({"id":5,"ok":false,"error":7})", 5, std::nullopt, "error", "an error that is no text"},
      {R"({"id":5,"ok":"true","result":1})", 5, std::nullopt, "error",
       "ok as a text is no success"},
      {R"({"id":5,"ok":1,"result":1})", 5, std::nullopt, "error", "ok as a number is no success"},
      {R"({"id":5,"result":1})", 5, std::nullopt, "error", "ok missing"},
      {R"({"id":18446744073709551615,"ok":true,"result":2})", 18446744073709551615u, "2", "",
       "the largest 64-bit id"},
      {R"({"id":"5","ok":true})", 0, std::nullopt, "error", "an id as text"},
      {R"({"id":5.0,"ok":true})", 0, std::nullopt, "error", "an id as a float"},
      {R"({"id":-5,"ok":true})", 0, std::nullopt, "error", "a negative id"},
      {R"({"id":18446744073709551616,"ok":true})", 0, std::nullopt, "error", "2^64 does not fit"},
      {R"({"ok":true})", 0, std::nullopt, "error", "no id"},
      {R"([5,true])", 0, std::nullopt, "error", "not an object"},
      {"not json", 0, std::nullopt, "error", "not JSON counts as null"},
      {"", 0, std::nullopt, "error", "empty"},
  };
  for (const ReplyCase& c : cases) {
    const EngineerReplyRead r = read(c.text);
    EXPECT_EQ(r.id, c.id) << c.why;
    if (c.id == 0) continue;  // nobody waits under 0: the outcome is never used
    // Has to stop the test on a mismatch, because the lines below read the value of a success or
    // the error of a failure and would otherwise ask for the side that is not there.
    ASSERT_EQ(r.outcome.ok(), c.value.has_value()) << c.why;
    if (c.value)
      EXPECT_EQ(*r.outcome, *c.value) << c.why;
    else
      EXPECT_EQ(r.outcome.error(), c.error) << c.why;
  }
}

}  // namespace
}  // namespace varnell_core::remote::follow
