// An engineer's requests on the driver's side: the allow-lists, the two driver-facing
// methods, the write gate, the core call and the reply.

#include "remote/share/request_relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "../link_fixture.h"
#include "../remote_doubles.h"
#include "engine/command/command.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "remote/share/engineer_allow_list.h"
#include "remote/share/relay_rules.h"
#include "remote/wire/link_message.h"
#include "share_doubles.h"
#include "util/channel.h"

namespace varnell_core::remote::share {
namespace {

using remote::testing::ConnectionDouble;
using remote::testing::LinkFixture;

// For texts known to be JSON: the result's value is taken without a check for an error.
json::Value parse(std::string_view text) { return json::parse(text).value(); }

// The core as the relay sees it: every call noted; `fails` answers with an error, `unknown`
// as not handled, anything else echoes the method.
struct FakeCore {
  // Shared pointers, so that the copy of the bridge held in RelayServices notes its calls where
  // the test reads them. The mutex serves the test in which two threads call the core at once.
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  BridgeCall call() const {
    return
        [calls = calls, mutex = mutex](std::string_view method, const json::Value& params,
                                       const std::filesystem::path&, const bridge::CommandSink&) {
          {
            // The lock covers the noting alone. Held over the sleep below, it would make a fast
            // request wait for a slow one and spoil the order test.
            std::lock_guard lock(*mutex);
            // Noted before the outcome is chosen, so a call that is going to fail counts as a call
            // too.
            calls->push_back(std::string(method));
          }
          if (params.is_object() && params.contains("fails"))
            return bridge::BridgeOutcome::failure("document is too large");
          if (params.is_object() && params.contains("sleep_ms"))
            std::this_thread::sleep_for(
                std::chrono::milliseconds(params["sleep_ms"].get<std::int64_t>()));
          return bridge::BridgeOutcome::answer(std::string(method));
        };
  }
};

// One link with a relay that talks to a FakeCore. Events raised in the driver's windows land in
// f.events, calls that got past the relay's checks in core.calls, and a test compares the two with
// the answer.
struct RelayRig {
  LinkFixture f;
  FakeCore core;
  // Members are initialised in the order of their declaration, so core has to stand before
  // services, whose bridge comes from it.
  RelayServices services{.gate = gate::AppDataGate::create(), .bridge = core.call()};
  // Goes straight to the relay's decision, without the request's payload, the reply's frame or the
  // queue, which have tests of their own further down.
  Result<json::Value> ask(std::string_view method, std::string_view params) {
    return relay_engineer_request(*f.link, services, method, parse(params));
  }
};

std::string outcome_text(const Result<json::Value>& outcome) {
  // An answer is dumped as JSON, so a text answer keeps its quotes, as in "\"list_sessions\"". No
  // JSON text starts with the letter e, so an answer can't be taken for an error.
  return outcome ? json::dump(*outcome) : "error: " + outcome.error();
}

TEST(EngineerAllowList, IsTheTableMarkedRowsAndTheTwoDriverMethods) {
  // The 35 methods an engineer may call; a row marked for engineers or unmarked in the request
  // table moves this list and fails here.
  const std::set<std::string_view> expected = {"engine_command",
                                               "load_document",
                                               "save_document",
                                               "version_list",
                                               "version_load",
                                               "list_sessions",
                                               "query_sessions",
                                               "session_catalog",
                                               "session_metadata",
                                               "session_progress",
                                               "corner_progress",
                                               "list_laps",
                                               "lap_samples",
                                               "lap_trace",
                                               "lap_analyses",
                                               "session_stints",
                                               "session_report",
                                               "training_goals",
                                               "setup_library",
                                               "setup_comparison_sessions",
                                               "setup_compare",
                                               "multilap_compare",
                                               "multilap_laps",
                                               "multilap_channels",
                                               "session_setup",
                                               "training_goal_source",
                                               "export_session",
                                               "export_laps",
                                               "compare_laps",
                                               "reference_laps",
                                               "session_race_history",
                                               "track_json",
                                               "track_map",
                                               "remote_message",
                                               "remote_screen"};
  const auto methods = engineer_methods();
  EXPECT_EQ(std::set<std::string_view>(methods.begin(), methods.end()), expected);
  // The set above would swallow a name listed twice; the size of the list itself shows it.
  EXPECT_EQ(methods.size(), 35u);
  for (std::string_view name : expected) EXPECT_TRUE(engineer_method_allowed(name)) << name;
  // Lookup is by the exact name: a capital letter, a trailing blank or an empty name is refused
  // just like a method that is not on the list.
  for (std::string_view name : {"registry", "List_sessions", "list_sessions ", "", "app_info",
                                "load_app_settings", "delete_session", "backup_export"})
    EXPECT_FALSE(engineer_method_allowed(name)) << name;
  // Commands are allowed one by one and not by their prefix: trackDuplicate passes, while
  // trackExport and trackDelete are refused below.
  EXPECT_TRUE(engineer_command_allowed("trackDuplicate"));
  // The all-lower-case requestsnapshot is refused here, though requestSnapshot is accepted by the
  // relay in the next test.
  for (std::string_view type :
       {"setSettings", "loadReplay", "trackExport", "trackDelete", "requestsnapshot", ""})
    EXPECT_FALSE(engineer_command_allowed(type)) << type;
}

TEST(EngineerRelay, AnswersByTheRules) {
  // A screen number is brought into the range 0 to 3 and is not refused: 7 becomes 3 and -1
  // becomes 0. What is not a whole number, such as 1.5 or the text "2", gives 0, and so do params
  // that are an array.
  struct Case {
    const char* method;
    const char* params;
    const char* outcome;
    const char* event;  // raised in the driver's windows, or ""
    // Separates requests that reach the bridge from those settled in the relay, which are the
    // refusals and the two driver-facing methods, remote_screen and remote_message.
    bool core_called;
    const char* why;
  } cases[] = {
      {"registry", "{}", "error: not allowed: registry", "", false, "not on the list"},
      {"List_sessions", "{}", "error: not allowed: List_sessions", "", false, "case counts"},
      {"", "null", "error: not allowed: ", "", false, "an unreadable request"},
      {"list_sessions", "{}", "\"list_sessions\"", "", true, "through the core"},
      {"engine_command", R"({"cmd":{"type":"setSettings"}})",
       "error: the driver's app does not accept setSettings from the engineer", "", false,
       "a refused command"},
      {"engine_command", "{}", "error: the driver's app does not accept  from the engineer", "",
       false, "no cmd: two blanks"},
      {"engine_command", R"({"cmd":"requestSnapshot"})",
       "error: the driver's app does not accept  from the engineer", "", false, "cmd a string"},
      {"engine_command", R"({"cmd":{"type":"requestSnapshot"}})", "\"engine_command\"", "", true,
       "an allowed command"},
      {"remote_screen", R"({"screen":2})", "null", R"({"d":{"screen":2},"t":"engineerScreen"})",
       false, "screen 2"},
      {"remote_screen", R"({"screen":7})", "null", R"({"d":{"screen":3},"t":"engineerScreen"})",
       false, "above 3: 3"},
      {"remote_screen", R"({"screen":-1})", "null", R"({"d":{"screen":0},"t":"engineerScreen"})",
       false, "negative"},
      {"remote_screen", R"({"screen":1.5})", "null", R"({"d":{"screen":0},"t":"engineerScreen"})",
       false, "fractional"},
      {"remote_screen", R"({"screen":"2"})", "null", R"({"d":{"screen":0},"t":"engineerScreen"})",
       false, "a string"},
      {"remote_screen", "[2]", "null", R"({"d":{"screen":0},"t":"engineerScreen"})", false,
       "params no object"},
      {"remote_message", R"({"text":"box now"})", "null",
       R"({"d":{"kind":"info","text":"box now"},"t":"engineerMessage"})", false, "no kind: info"},
      {"remote_message", R"({"kind":7,"text":""})", "null",
       R"({"d":{"kind":"info","text":""},"t":"engineerMessage"})", false,
       "a number kind; an empty text is raised too"},
      {"remote_message", R"({"kind":"abcdefghijklmnopqrstuvwxy","text":"x"})", "null",
       R"({"d":{"kind":"abcdefghijklmnopqrst","text":"x"},"t":"engineerMessage"})", false,
       "a 25-character kind cut to 20"},
      {"save_document", R"({"game":"acc","text":"{}"})", "\"save_document\"",
       R"({"d":{"game":"acc"},"t":"remoteDocument"})", true, "a saved document"},
      {"save_document", R"({"text":"{}"})", "\"save_document\"",
       R"({"d":{"game":null},"t":"remoteDocument"})", true, "no game: null"},
      {"save_document", R"({"fails":1})", "error: document is too large", "", true,
       "a refused save raises nothing"},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so that events and core calls can't carry over from the case
    // before.
    RelayRig rig;
    EXPECT_EQ(outcome_text(rig.ask(c.method, c.params)), c.outcome) << c.why;
    const auto events = rig.f.events->all();
    // remoteDocument depends on the outcome of the save: the case with "fails" does reach the
    // core, but its error leaves the driver's windows without an event.
    if (*c.event) {
      ASSERT_EQ(events.size(), 1u) << c.why;
      EXPECT_EQ(events[0], c.event) << c.why;
    } else {
      EXPECT_TRUE(events.empty()) << c.why;
    }
    EXPECT_EQ(!rig.core.calls->empty(), c.core_called) << c.why;
  }
}

TEST(EngineerRelay, MessageTextIsCutToHundredFortyCharacters) {
  RelayRig rig;
  const std::string long_text(200, 'a');
  std::string two_byte;
  // 140 characters of 2 bytes are 280 bytes, so a limit counted in bytes would cut this text in
  // half.
  for (int i = 0; i < 140; ++i) two_byte += "\xc3\xa9";  // é
  // The text has 60 characters too many and the call still succeeds; the engineer is not told of
  // the cut.
  ASSERT_TRUE(rig.ask("remote_message", json::dump(json::Value{{"text", long_text}})));
  ASSERT_TRUE(rig.ask("remote_message", json::dump(json::Value{{"text", two_byte}})));
  const auto events = rig.f.events->all();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(parse(events[0])["d"]["text"], std::string(140, 'a'));
  EXPECT_EQ(parse(events[1])["d"]["text"], two_byte) << "140 two-byte characters pass whole";
}

TEST(EngineerRelay, AClosedGateRefusesTheTwoWritesFirstAndLetsReadsThrough) {
  RelayRig rig;
  ASSERT_TRUE(gate::lock_app_data_exclusive(*rig.services.gate, 1, 0));
  // setSettings would be refused by the command check as well, so the wording of the error tells
  // which of the two checks ran first.
  EXPECT_EQ(outcome_text(rig.ask("engine_command", R"({"cmd":{"type":"setSettings"}})")),
            "error: app data is being updated")
      << "the gate comes before the command check";
  EXPECT_EQ(outcome_text(rig.ask("save_document", R"({"game":"gt7"})")),
            "error: app data is being updated");
  // The gate is still closed here. A read goes through to the core because the gate holds back
  // engine_command and save_document, not the other methods.
  EXPECT_EQ(outcome_text(rig.ask("list_sessions", "{}")), "\"list_sessions\"");
  EXPECT_TRUE(rig.f.events->all().empty()) << "no remoteDocument for a refused save";
  gate::unlock_app_data_exclusive(*rig.services.gate);
  // A permit kept by one of the refused writes would still be counted as a writer here.
  EXPECT_EQ(gate::app_data_writers(*rig.services.gate), 0u) << "every permit given back";
}

TEST(EngineerRelay, AnAllowedCommandReachesTheEngineThroughTheRealCore) {
  const auto dir = std::filesystem::temp_directory_path() / "varnell-relay-test";
  std::filesystem::create_directories(dir);
  auto link = new_remote_link(dir, nullptr, nullptr, true);
  auto [sender, receiver] = util::make_channel<engine::Command>();
  set_remote_engine_sender(*link, std::move(sender));
  // The real bridge in place of FakeCore, so the command's JSON is turned into an engine::Command
  // and travels through the channel to the receiver above.
  RelayServices services{.gate = gate::AppDataGate::create(), .bridge = bridge::bridge_call};
  const auto outcome = relay_engineer_request(*link, services, "engine_command",
                                              parse(R"({"cmd":{"type":"requestSnapshot"}})"));
  ASSERT_TRUE(outcome) << outcome.error();
  // The real core answers an accepted command with null, where FakeCore would echo the method's
  // name.
  EXPECT_TRUE(outcome->is_null());
  // The wait is bounded to 1 s, so a command that got lost fails the test instead of blocking it.
  auto command = receiver.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  ASSERT_TRUE(command);
  EXPECT_TRUE(std::holds_alternative<engine::command::RequestSnapshot>(command->body));
  // trackRename gets past the allow-list; it is the number given as its name that fails, when the
  // command is read. The check looks at the start of the error alone and leaves the rest of the
  // wording free.
  const auto bad_fields = relay_engineer_request(
      *link, services, "engine_command", parse(R"({"cmd":{"type":"trackRename","name":5}})"));
  ASSERT_FALSE(bad_fields);
  EXPECT_TRUE(bad_fields.error().starts_with("invalid command: ")) << bad_fields.error();
  std::filesystem::remove_all(dir);
}

// Replies as the engineer reads them off its queue.
std::vector<std::string> replies(async::QueueReceiver<LinkBuffer>& queue) {
  // Takes what is in the queue now and doesn't wait for more, so the requests have to be served,
  // and their threads joined, before this is called.
  std::vector<std::string> out;
  while (auto buffer = queue.try_receive()) {
    // A framed message has 4 bytes of length, then the kind at index 4, then the JSON text from
    // index 5 on.
    EXPECT_EQ((*buffer)[4], 7) << "a reply is kind 7";
    out.emplace_back(buffer->begin() + 5, buffer->end());
  }
  return out;
}

TEST(EngineerRelay, ServeRepliesWithTheRequestsIdAsItCame) {
  RelayRig rig;
  // A pair, not a structured binding: clang 14 lets no lambda capture a binding.
  auto made = async::make_bounded_queue<LinkBuffer>(kEngineerQueueCapacity);
  auto& queue = made.first;
  auto& engineer = made.second;
  ConnectionDouble connection;
  // Serves on the calling thread, so the reply is in the queue when this returns and the replies
  // stand in the order of the calls.
  auto serve = [&](std::string_view payload) {
    serve_engineer_request(
        *rig.f.link, rig.services,
        std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()), queue,
        &connection);
  };
  serve(R"({"id":7,"method":"registry","params":{}})");
  serve("not json");
  serve(R"({"id":"a","method":"list_sessions"})");
  serve(R"({"id":{"k":1},"method":"remote_screen","params":{"screen":1}})");
  // The id goes back as it came, whether a number, a text or an object. A payload that can't be
  // read has no id to return, so its reply carries null and an empty method name.
  EXPECT_EQ(replies(engineer),
            (std::vector<std::string>{R"({"error":"not allowed: registry","id":7,"ok":false})",
                                      R"({"error":"not allowed: ","id":null,"ok":false})",
                                      R"({"id":"a","ok":true,"result":"list_sessions"})",
                                      R"({"id":{"k":1},"ok":true,"result":null})"}));
  // A refused or unreadable request costs the engineer an error reply and not the connection.
  EXPECT_TRUE(connection.closes().empty());
}

TEST(EngineerRelay, SlowThenFastIsAnsweredFastFirst) {
  RelayRig rig;
  // A pair, not a structured binding: clang 14 lets no lambda capture a binding.
  auto made = async::make_bounded_queue<LinkBuffer>(kEngineerQueueCapacity);
  auto& queue = made.first;
  auto& engineer = made.second;
  auto serve_on_thread = [&](std::string payload) {
    // Each thread owns a copy of the payload, which the span points into while the request is
    // served, and its own clone of the sender.
    return std::thread([&rig, sender = queue.clone(), payload]() mutable {
      serve_engineer_request(
          *rig.f.link, rig.services,
          std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()), sender,
          nullptr);
    });
  };
  auto slow = serve_on_thread(R"({"id":1,"method":"list_laps","params":{"sleep_ms":300}})");
  // Lets the slow request get into the core first. It stays there for 300 ms, which leaves the
  // fast one about 280 ms to overtake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto fast = serve_on_thread(R"({"id":2,"method":"list_laps","params":{}})");
  slow.join();
  fast.join();
  // Both threads are joined by now, so the two replies are in the queue in the order in which they
  // were finished.
  const auto got = replies(engineer);
  ASSERT_EQ(got.size(), 2u);
  // Request 2 started later and is answered first, so an engineer has to match replies by their id
  // and not by their order.
  EXPECT_EQ(parse(got[0])["id"], 2);
  EXPECT_EQ(parse(got[1])["id"], 1);
}

TEST(EngineerRelay, AReplyTooLargeForTheLinkBecomesAnError) {
  // Fault pinned: an answer framed above 40 MiB made the engineer's reader fail and the link
  // drop, and the page's sync asked again.
  const json::Value huge = std::string(wire::kAdmittedLimit, 'x');
  // The text alone is as long as the limit, so its quotes and the reply's other members push the
  // frame over it. The reply is then replaced by an error that keeps the id, and the engineer's
  // call still gets an answer.
  const LinkBuffer framed = frame_engineer_reply(json::Value(9), Result<json::Value>(huge));
  EXPECT_EQ(std::string(framed.begin() + 5, framed.end()),
            R"({"error":"the answer is too large for the link","id":9,"ok":false})");
  // The wrapping {"id":9,"ok":true,"result":""} takes 30 bytes and the kind 1 more. These 31 stay
  // below the 40 left free, so the message ends 9 bytes under the limit.
  const json::Value fits = std::string(wire::kAdmittedLimit - 40, 'x');
  const LinkBuffer whole = frame_engineer_reply(json::Value(9), Result<json::Value>(fits));
  // The 4 bytes of the length prefix are taken off, since the limit applies to what follows them.
  EXPECT_LE(whole.size() - 4, wire::kAdmittedLimit);
  EXPECT_GT(whole.size(), wire::kAdmittedLimit - 40) << "a reply that fits goes as it is";
}

TEST(EngineerRelay, AReplyMeetingAFullQueueClosesTheEngineerAsTooFarBehind) {
  // Fault pinned: the reply was dropped and the engineer's call waited its 60 s, though an
  // engineer 1,024 messages behind is closed everywhere else.
  RelayRig rig;
  // A pair, not a structured binding: clang 14 lets no lambda capture a binding. The
  // receiver is kept and never read, so the queue stays full.
  auto made = async::make_bounded_queue<LinkBuffer>(2);
  auto& queue = made.first;
  ConnectionDouble connection;
  const std::string payload = R"({"id":1,"method":"list_laps"})";
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  // The two replies fill the queue's two places exactly; a queue that is full but has refused
  // nothing is no reason to close.
  for (int i = 0; i < 2; ++i)
    serve_engineer_request(*rig.f.link, rig.services, bytes, queue, &connection);
  EXPECT_TRUE(connection.closes().empty());
  // The third reply finds no room. The call returns without waiting for space, and the connection
  // is closed with code 3, so the engineer sees the link end instead of waiting for a lost reply.
  serve_engineer_request(*rig.f.link, rig.services, bytes, queue, &connection);
  ASSERT_EQ(connection.closes().size(), 1u);
  EXPECT_EQ(connection.closes()[0].code, 3u);
  EXPECT_EQ(connection.closes()[0].reason, "too far behind");
}

}  // namespace
}  // namespace varnell_core::remote::share
