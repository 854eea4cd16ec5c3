// An engineer's admission on the driver's side, over stream doubles: the hello, the rejects
// with their bytes, stream end, pause and close, the accept and the registration, the limit of
// four engineers, the departure.

#include "remote/share/engineer_admission.h"

#include <gtest/gtest.h>

#include <thread>

#include "../link_fixture.h"
#include "../remote_doubles.h"
#include "engine/command/command.h"
#include "json/json.h"
#include "remote/remote_link.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/registry_hash.h"
#include "share_doubles.h"
#include "util/channel.h"

namespace varnell_core::remote::share {
namespace {

using namespace std::chrono_literals;
using remote::testing::ConnectionDouble;
using remote::testing::LinkFixture;
using testing::Clock;
using testing::KeepingSendStream;
using testing::WaitingReceiveStream;

// The driver's secret in each Rig. The reject cases derive their near misses from it and count on
// its 16 bytes.
const wire::ShareSecret kSecret = {1, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};

// Pastes name_member in raw, with its trailing comma, so that a case can leave the member out or
// give it a wrong type. Nothing is escaped; callers pass texts that need no escaping.
std::string hello_text(std::string_view secret, std::string_view registry,
                       std::string_view name_member = R"("name":"Desk 2",)") {
  return "{" + std::string(name_member) + R"("registry":")" + std::string(registry) +
         R"(","secret":")" + std::string(secret) + R"("})";
}
std::string good_hello(std::string_view name_member = R"("name":"Desk 2",)") {
  return hello_text(wire::secret_text(kSecret), wire::registry_hash(), name_member);
}

// The driver's side for one test: a link in sharing mode, the receiving end of the engine channel,
// and the context that the sessions run on. Several Engineers may share one Rig, which then has to
// outlive them, since their threads use it by reference.
struct Rig {
  LinkFixture f;
  std::shared_ptr<EngineerList> engineers;
  std::shared_ptr<LastDriverState> last;
  AdmissionContext context;
  std::optional<util::ChannelReceiver<engine::Command>> engine;
  Rig() {
    SharingSession session{"gt7engtest", nullptr};
    // Taken before the session moves into the link. The test, the context and the link then look
    // at the same list and the same last state.
    engineers = session.engineers;
    last = session.last_driver_state;
    f.set_mode(std::move(session));
    auto [sender, receiver] = util::make_channel<engine::Command>();
    set_remote_engine_sender(*f.link, std::move(sender));
    // Kept so that the command sent at a registration can be read; without a receiver it would be
    // dropped.
    engine.emplace(std::move(receiver));
    context.link = f.link;
    context.driver_name = "Car 7";
    context.secret = kSecret;
    context.engineers = engineers;
    context.last_driver_state = last;
    context.relay.bridge = [](std::string_view method, const json::Value&,
                              const std::filesystem::path&, const bridge::CommandSink&) {
      return bridge::BridgeOutcome::answer(std::string(method));
    };
    // The silent case measures against this limit: its lower bound of 290 ms lies just below it.
    context.limits.hello = 300ms;
  }
  // Takes the list's mutex, so a test that already holds it has to read entries directly.
  std::size_t listed() {
    std::lock_guard lock(engineers->mutex);
    return engineers->entries.size();
  }
};

// One engineer's side of the session, run on its own thread.
struct Engineer {
  std::shared_ptr<WaitingReceiveStream> receive;
  std::shared_ptr<KeepingSendStream> send = std::make_shared<KeepingSendStream>();
  std::shared_ptr<ConnectionDouble> connection = std::make_shared<ConnectionDouble>();
  std::thread thread;
  Clock::time_point started;
  Clock::time_point ended;

  // The bytes in first are there to read before the session starts. An empty vector makes a silent
  // engineer, who can still speak later through receive->push().
  Engineer(Rig& rig, std::vector<std::uint8_t> first)
      : receive(std::make_shared<WaitingReceiveStream>(std::move(first))) {
    EngineerStreams streams{
        receive, send, connection,
        [r = receive](std::optional<Clock::time_point> d) { r->set_deadline(d); }};
    started = Clock::now();
    // The thread keeps this Engineer's address and a reference to the rig, so the object must stay
    // in place until the thread is joined.
    thread = std::thread([this, &rig, streams = std::move(streams)]() mutable {
      driver_engineer_session(rig.context, std::move(streams), std::nullopt, started);
      // Written on the session's thread without a lock; tests read it after the join.
      ended = Clock::now();
    });
  }
  ~Engineer() { leave(); }
  void leave() {
    // The end of the stream is what lets an admitted session return, so it has to come before the
    // join. The joinable() check allows a second call, as when a test leaves early and the
    // destructor follows.
    receive->end();
    if (thread.joinable()) thread.join();
  }
};

TEST(EngineerAdmission, RejectsByTheHellosFaults) {
  const std::string secret = wire::secret_text(kSecret);
  std::vector<std::uint8_t> secret15(kSecret.begin(), kSecret.begin() + 15);
  std::vector<std::uint8_t> secret17(kSecret.begin(), kSecret.end());
  secret17.push_back(17);
  std::vector<std::uint8_t> wrong(kSecret.begin(), kSecret.end());
  // Flips the lowest bit of the last byte, 16 to 17, so a comparison that stopped before the end
  // would let it pass.
  wrong[15] ^= 1;
  // The kind byte counts towards the size: 1 + 4,096 spaces make 4,097 bytes.
  std::vector<std::uint8_t> too_long = testing::frame(1, std::string(4096, ' '));
  struct Case {
    std::vector<std::uint8_t> first;
    const char* answer;  // the reject's payload, or "" for none
    bool finished;       // the stream's end follows the reject
    const char* close;   // "code reason", or ""
    const char* why;
  } cases[] = {
      {testing::frame(1, hello_text(wire::secret_text(wrong), wire::registry_hash())),
       R"({"reason":"badCode"})", true, "1 bad code", "a wrong secret"},
      {testing::frame(1, hello_text(wire::secret_text(secret15), wire::registry_hash())),
       R"({"reason":"badCode"})", true, "1 bad code", "15 bytes"},
      {testing::frame(1, hello_text(wire::secret_text(secret17), wire::registry_hash())),
       R"({"reason":"badCode"})", true, "1 bad code", "17 bytes whose first 16 match"},
      {testing::frame(6, good_hello()), R"({"reason":"badCode"})", true, "1 bad code",
       "a request first"},
      {testing::frame(1, "{not json"), R"({"reason":"badCode"})", true, "1 bad code", "not JSON"},
      {testing::frame(1, hello_text(secret, "0000000000000000")),
       R"({"appVersion":"0.7.0","reason":"version"})", true, "", "another channel registry"},
      {testing::frame(1, hello_text(wire::secret_text(wrong), "0000000000000000")),
       R"({"reason":"badCode"})", true, "1 bad code", "wrong secret and registry: the code first"},
      {too_long, "", false, "1 no hello", "4,097 bytes"},
      {{}, "", false, "1 no hello", "silence to the hello limit"},
  };
  for (Case& c : cases) {
    Rig rig;
    Engineer engineer(rig, c.first);
    // Joined without ending the stream, so the session has to come to its end by itself, through a
    // reject or the hello limit.
    engineer.thread.join();
    const auto messages = engineer.send->messages();
    if (*c.answer) {
      ASSERT_EQ(messages.size(), 1u) << c.why;
      EXPECT_EQ(messages[0].kind, 3) << c.why;
      EXPECT_EQ(testing::text_of(messages[0]), c.answer) << c.why;
      // The pause runs from the stream's finish to the session's return. As a lower bound, it
      // can't fail because a machine is slow.
      EXPECT_GE(engineer.ended - *engineer.send->finished_at(), 290ms) << c.why << ": the pause";
    } else {
      EXPECT_TRUE(messages.empty()) << c.why;
    }
    EXPECT_EQ(engineer.send->finished(), c.finished) << c.why;
    const auto closes = engineer.connection->closes();
    // The version case alone sends a reject and expects no close from the driver's side; the
    // bad-code cases expect both.
    if (*c.close) {
      ASSERT_EQ(closes.size(), 1u) << c.why;
      EXPECT_EQ(std::to_string(closes[0].code) + " " + closes[0].reason, c.close) << c.why;
    } else {
      EXPECT_TRUE(closes.empty()) << c.why;
    }
    EXPECT_EQ(rig.listed(), 0u) << c.why;
    EXPECT_TRUE(rig.f.events->all().empty()) << c.why << ": nothing of the driver's";
  }
  {
    Rig rig;
    // Timed apart from the table, which would also accept a session that closed at once.
    Engineer silent(rig, {});
    silent.thread.join();
    EXPECT_GE(silent.ended - silent.started, 290ms) << "no hello closes at the limit, not before";
  }
}

TEST(EngineerAdmission, AdmitsRegistersAndLeaves) {
  remote::testing::LinkLog log;
  Rig rig;
  // Set before the hello arrives, because admission queues the state it finds then.
  rig.last->text = R"({"d":{"fuel":3},"t":"driverState"})";
  Engineer engineer(rig, testing::frame(1, good_hello()));
  const auto first = engineer.send->wait_for(2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].kind, 2);
  EXPECT_EQ(testing::text_of(first[0]), R"({"appVersion":"0.7.0","driver":"Car 7"})");
  EXPECT_EQ(first[1].kind, 4) << "the last driver state is first in the queue";
  EXPECT_EQ(testing::text_of(first[1]), *rig.last->text);
  ASSERT_EQ(rig.listed(), 1u);
  // Admission also asks the engine for a snapshot. The 2 s bound turns a missing command into a
  // failure instead of a hang.
  auto command = rig.engine->receive_until(Clock::now() + 2s);
  ASSERT_TRUE(command);
  EXPECT_TRUE(std::holds_alternative<engine::command::RequestSnapshot>(command->body));
  ASSERT_EQ(rig.f.events->all().size(), 1u);
  // The name comes from the hello, the path from ConnectionDouble's default, and the id is the
  // first from this link's counter.
  EXPECT_EQ(
      rig.f.events->all()[0],
      R"({"d":{"code":"gt7engtest","engineers":[{"id":1,"name":"Desk 2","path":"direct"}],"role":"sharing"},"t":"remote"})");

  // A request is served and its reply comes through the sender.
  engineer.receive->push(testing::frame(6, R"({"id":4,"method":"registry"})"));
  // The count runs from the start of the stream: accept, driver state, reply. The reply is
  // therefore at index 2.
  const auto replied = engineer.send->wait_for(3);
  ASSERT_EQ(replied.size(), 3u);
  EXPECT_EQ(testing::text_of(replied[2]), R"({"error":"not allowed: registry","id":4,"ok":false})");
  engineer.receive->push(testing::frame(1, good_hello()));  // a second hello is dropped

  // Joins the session's thread, so the list, the events and the log are settled and can be checked
  // without polling.
  engineer.leave();
  EXPECT_EQ(rig.listed(), 0u);
  EXPECT_EQ(rig.f.events->all().back(),
            R"({"d":{"code":"gt7engtest","engineers":[],"role":"sharing"},"t":"remote"})");
  // LinkLog keeps the link's own target and nothing else. Comparing the whole list shows that
  // neither the refused request nor the second hello added a line.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"engineer connected (Desk 2)", "engineer disconnected"}));
  EXPECT_EQ(engineer.send->messages().size(), 3u) << "the second hello got no answer";
}

TEST(EngineerAdmission, NamesIdsAndReconnects) {
  std::string forty_four_byte;
  // Forty characters of 4 bytes are 160 bytes, so a limit counted in bytes would cut this name.
  for (int i = 0; i < 40; ++i) forty_four_byte += "\xf0\x9f\x8f\x81";  // 🏁
  struct Case {
    std::string member;
    std::string name;
    const char* why;
  } cases[] = {
      {R"("name":"",)", "", "an empty name stays empty"},
      {"", "Engineer", "no name"},
      {R"("name":5,)", "Engineer", "a number"},
      {R"("name":")" + std::string(41, 'n') + R"(",)", std::string(40, 'n'), "41 cut to 40"},
      {R"("name":")" + forty_four_byte + R"(",)", forty_four_byte, "40 four-byte characters whole"},
  };
  Rig rig;
  // All five cases share one Rig, so the ids run from 1 to 5 although each engineer has left
  // before the next one comes.
  std::uint64_t expected_id = 1;
  for (const Case& c : cases) {
    Engineer engineer(rig, testing::frame(1, good_hello(c.member)));
    ASSERT_GE(engineer.send->wait_for(1).size(), 1u) << c.why;
    // The accept can be seen before the entry is in the list, hence the polling, 200 times 5 ms or
    // about 1 s at most.
    for (int i = 0; i < 200 && rig.listed() == 0; ++i) std::this_thread::sleep_for(5ms);
    {
      // The block releases the mutex before leave(). The departing session needs it to remove its
      // entry, and leave() waits for that session, so holding on would deadlock.
      std::lock_guard lock(rig.engineers->mutex);
      ASSERT_EQ(rig.engineers->entries.size(), 1u) << c.why;
      EXPECT_EQ(rig.engineers->entries[0].name, c.name) << c.why;
      EXPECT_EQ(rig.engineers->entries[0].id, expected_id++) << c.why << ": ids count up";
    }
    engineer.leave();  // the next one is a reconnect with a new id
  }
}

TEST(EngineerAdmission, FourAtMostTwoHellosForTheLastPlaceAdmitOne) {
  Rig rig;
  // Each thread has captured its Engineer's address; when the vector grows it moves the pointers,
  // not the objects.
  std::vector<std::unique_ptr<Engineer>> first;
  for (int i = 0; i < 3; ++i) {
    first.push_back(std::make_unique<Engineer>(rig, testing::frame(1, good_hello())));
    ASSERT_GE(first.back()->send->wait_for(1).size(), 1u);
  }
  // All three have to be registered first, so that the next two compete for exactly one place.
  for (int i = 0; i < 200 && rig.listed() < 3; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(rig.listed(), 3u);
  // Fault pinned: two hellos passing the count at once both registered, five in all.
  Engineer a(rig, testing::frame(1, good_hello()));
  Engineer b(rig, testing::frame(1, good_hello()));
  // Kind 2 is the accept and 3 the reject. The stream keeps its messages, so asking again gives
  // the same first one.
  const auto kind_of = [](Engineer& e) { return e.send->wait_for(1).at(0).kind; };
  const int accepts = (kind_of(a) == 2) + (kind_of(b) == 2);
  EXPECT_EQ(accepts, 1);
  Engineer& refused = kind_of(a) == 2 ? b : a;
  EXPECT_EQ(testing::text_of(refused.send->wait_for(1)[0]), R"({"reason":"full"})");
  refused.leave();
  // The refused engineer has no entry; the three earlier ones and the winner make four.
  for (int i = 0; i < 200 && rig.listed() < 4; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rig.listed(), 4u);

  first[0]->leave();
  for (int i = 0; i < 200 && rig.listed() > 3; ++i) std::this_thread::sleep_for(5ms);
  Engineer next(rig, testing::frame(1, good_hello()));
  EXPECT_EQ(next.send->wait_for(1).at(0).kind, 2) << "a freed place admits the next";
}

TEST(EngineerAdmission, AFailedAcceptGivesThePlaceBack) {
  Rig rig;
  // Starts silent so that failing writes are switched on before the hello comes. With the hello
  // given here, the accept could be out already.
  auto engineer = std::make_unique<Engineer>(rig, std::vector<std::uint8_t>{});
  engineer->send->fail_writes();
  engineer->receive->push(testing::frame(1, good_hello()));
  engineer->thread.join();
  EXPECT_EQ(rig.listed(), 0u);
  std::lock_guard lock(rig.engineers->mutex);
  // The list being empty is not enough: a place left in reserved would belong to no engineer who
  // could free it by leaving.
  EXPECT_EQ(rig.engineers->reserved, 0u);
}

}  // namespace
}  // namespace varnell_core::remote::share
