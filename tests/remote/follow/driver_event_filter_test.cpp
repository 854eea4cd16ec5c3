/*
 * Pins which event texts from a driver may pass on to the pages, and how raw event bytes become
 * text before that. One filter, built from a list of kinds, judges a table of texts: a text passes
 * only as a single JSON object without repeated keys whose t is a listed kind or driverState, and
 * frame is refused even when listed. The remaining tests cover the two text helpers:
 * driver_event_text repairs bytes so the filter can parse them, and is_compact_driver_state looks
 * for one exact spelling.
 */
#include "remote/follow/driver_event_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::remote::follow {
namespace {

// A few of the engine's kinds, "frame" among them as the engine's table has it.
DriverEventFilter engine_filter() {
  // Listing frame here gives the table's frame row its force: it must fail although it is in the
  // list.
  return DriverEventFilter({"session", "notice", "lap", "frame", "newKind"});
}

struct FilterCase {
  std::string text;
  bool passes;
  const char* why;
};

TEST(DriverEventFilter, PassesEngineKindsAndDriverStateOnly) {
  const FilterCase cases[] = {
      {R"({"d":{"id":1},"t":"session"})", true, "an engine kind"},
      {R"({"d":"x","t":"notice"})", true, "an engine kind"},
      {R"({"d":{"gear":3},"t":"driverState"})", true, "the driver's state"},
      {R"({"t" : "driverState" , "d" : null})", true, "spacing does not matter to the filter"},
      {R"({"d":1,"t":"newKind"})", true, "a kind the engine added passes too"},
      {R"({"t":"session"})", true, "no payload"},
      {R"({"d":{},"t":"frame"})", false, "frames come as telemetry, never as events"},
      {R"({"d":{},"t":"flush"})", false, "the shell's flush would reload the windows"},
      {R"({"d":{},"t":"remote"})", false, "a forged link status"},
      {R"({"d":{},"t":"overlay"})", false, "the shell's overlay state"},
      {R"({"d":{},"t":"synced"})", false, "the shell's sync notice"},
      {R"({"d":{},"t":"update"})", false, "a forged update state"},
      {R"({"t":"session","t":"flush"})", false, "a repeated t: the page would read the last"},
      {R"({"d":1,"t":"session","x":1,"x":2})", false, "any repeated key"},
      {R"({"d":1,"d":2,"t":"session"})", false, "a repeated d"},
      {R"([{"t":"session"}])", false, "an array"},
      {R"("session")", false, "a text"},
      {"not json", false, "not JSON"},
      {R"({"d":1,"t":"session"} {})", false, "two values"},
      {R"({"d":1,"t":5})", false, "a kind that is no text"},
      {R"({"d":1})", false, "no kind"},
      {"", false, "empty"},
  };
  const DriverEventFilter filter = engine_filter();
  for (const FilterCase& c : cases)
    EXPECT_EQ(filter.passes(c.text), c.passes) << c.why << ": " << c.text;
}

// driverState passes without being listed, so the filter admits it by itself; frame has to go
// however often it is listed, not just at its first place.
TEST(DriverEventFilter, FrameStaysOutEvenWhenListedTwice) {
  const DriverEventFilter filter({"frame", "frame", "session"});
  EXPECT_FALSE(filter.passes(R"({"d":{},"t":"frame"})"));
  EXPECT_TRUE(filter.passes(R"({"d":{},"t":"driverState"})"));
}

TEST(DriverEventText, InvalidUtf8BecomesReplacementCharacter) {
  // The literal is split because a hex escape swallows every hex digit after it, and the b would
  // be read as part of \xfe.
  const std::string bytes =
      "{\"d\":\"a\xff\xfe"
      "b\",\"t\":\"notice\"}";
  const std::string text = driver_event_text(bytes);
  // Each bad byte gives its own U+FFFD (EF BF BD), two in and two out, with a and b kept around
  // them.
  EXPECT_EQ(text,
            "{\"d\":\"a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\",\"t\":\"notice\"}");
  EXPECT_TRUE(engine_filter().passes(text));
  EXPECT_EQ(driver_event_text(R"({"t":"lap"})"), R"({"t":"lap"})");
}

// One space after the colon is enough to miss the marker, although the filter itself lets that
// spelling through.
TEST(DriverEventText, OnlyTheCompactMarkerIsTheDriverState) {
  EXPECT_TRUE(is_compact_driver_state(R"({"d":{},"t":"driverState"})"));
  EXPECT_FALSE(is_compact_driver_state(R"({"d":{},"t": "driverState"})"));
  EXPECT_FALSE(is_compact_driver_state(R"({"d":{},"t":"session"})"));
}

}  // namespace
}  // namespace varnell_core::remote::follow
