// The shared-memory source over in-memory mappings and a manual clock: each variant's
// consistency checks and attempt limits, the open and close rules, and the status.
#include <gtest/gtest.h>

#include <chrono>

#include "games/acc/demo/acc_demo_pages.h"
#include "games/acevo/demo/acevo_demo_pages.h"
#include "games/demo_car/demo_step.h"
#include "games/source/game_source.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/udp/fake_network.h"
#include "memory_maps.h"
#include "support/iracing_images.h"
#include "support/lmu_images.h"
#include "support/manual_clock.h"

namespace varnell_core::games::source {
namespace {

using namespace std::chrono_literals;
using gt7::protocol::raw::store_le;

// net is built from clock and sockets from net, so the order of these members matters. The sources
// keep pointers into the rig and have to go before it does.
struct SharedMemoryRig {
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net{clock};
  varnell_test::FakeSockets sockets{net};
  varnell_test::MemoryMaps maps;
  SourceEnvironment env() {
    SourceEnvironment e;
    e.clock = &clock;
    e.sockets = &sockets;
    e.open_map = maps.opener();
    return e;
  }
  SharedMemoryGameSource open(model::GameId game) {
    // Opening succeeds even when the game is not running; the source then has no maps and looks
    // for them again while it is polled.
    auto source = open_game_source(game, std::nullopt, std::nullopt, env());
    EXPECT_TRUE(source.ok());
    return std::move(std::get<SharedMemoryGameSource>(*source));
  }
  // The status is the 32-bit value at byte 4 of the graphics page: 0 is off, 2 live and 3 paused.
  // It is written over the demo value after the pages are built.
  void put_acc(std::uint32_t step = 10, std::int32_t status = 2) {
    auto pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, demo_car::demo_step_at(step));
    store_le<std::int32_t>(pages.graphics.data() + 4, status);
    maps.put("Local\\acpmf_physics", pages.physics);
    maps.put("Local\\acpmf_graphics", pages.graphics);
    maps.put("Local\\acpmf_static", pages.static_page);
  }
  // Calling this again replaces the mappings, while a source that is already open keeps the old
  // ones through its handles.
  void put_acevo(std::uint32_t step = 10) {
    auto pages = acevo::demo::build_demo_acevo_pages(demo_car::demo_step_at(step));
    maps.put("Local\\acevo_pmf_physics", pages.physics);
    maps.put("Local\\acevo_pmf_graphics", pages.graphics);
    maps.put("Local\\acevo_pmf_static", pages.static_page);
  }
};

TEST(AccMemory, PausedLiveAndOffWithAnUnchangedPacketId) {
  struct Case {
    std::int32_t status;
    std::size_t first, second;
  } cases[] = {{3, 1, 1}, {2, 1, 0}, {0, 0, 0}};
  // Nothing changes between the two polls, so the second sees the same packet id. Paused still
  // gives a frame each time, live gives one and then none, and off gives none at all.
  for (const Case& c : cases) {
    SharedMemoryRig rig;
    rig.put_acc(10, c.status);
    auto source = rig.open(model::GameId::Acc);
    ASSERT_TRUE(source.maps);
    EXPECT_EQ(poll_shared_memory_source(source).size(), c.first) << c.status;
    EXPECT_EQ(poll_shared_memory_source(source).size(), c.second) << c.status;
  }
}

TEST(AccMemory, FramesCarryTheBroadcastingMergeAndStatus) {
  SharedMemoryRig rig;
  rig.put_acc();
  auto source = rig.open(model::GameId::Acc);
  ASSERT_EQ(poll_shared_memory_source(source).size(), 1u);
  // No poll follows, so the whole 16 ms shows up as the age of the last packet.
  rig.clock.advance(16ms);
  const auto status = shm_source_status(source);
  EXPECT_EQ(status.state, model::ConnectionState::CONNECTED);
  EXPECT_EQ(status.packetsReceived, 1u);
  EXPECT_EQ(status.lastPacketAgeMs, 16u);
  // Zero because the frames do not come through a port, even though the broadcasting client has
  // bound a socket of its own.
  EXPECT_EQ(status.localPort, 0);
  EXPECT_EQ(status.game, model::GameId::Acc);
  EXPECT_FALSE(rig.net.binds.empty()) << "the broadcasting client was polled";
}

TEST(AcFamilyMemory, TheStaticPageDecidesBetweenAcAndAcc) {
  SharedMemoryRig rig;
  rig.put_acc();
  EXPECT_TRUE(open_shared_memory_maps(model::GameId::Acc, rig.env()));
  // Both games use the same mapping names, so without this check an Acc session could be opened
  // and read as Ac.
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::Ac, rig.env()));
  // With the page that decides gone, the two remaining pages are not enough to open even the right
  // game.
  rig.maps.remove("Local\\acpmf_static");
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::Acc, rig.env()));
}

// A view whose first `torn` copies see the game rewrite the marker at `marker`.
void tear(varnell_test::InMemoryView& view, std::size_t marker, int torn) {
  view.set_copy_hook(
      [marker, torn, n = 0](const platform::ViewCopy&, std::span<std::uint8_t> b) mutable {
        // n counts the copies made from this view, reads of the marker included, and lives in the
        // hook, so it starts at 0 for each call of tear. After the first torn copies the bytes
        // stay still and a read can succeed.
        if (n++ < torn) ++b[marker];
      });
}

TEST(SharedMemoryReads, TornCopiesAreRetriedUpToTheVariantsLimit) {
  // Each attempt reads the marker, copies and reads it again: copies per attempt differ.
  struct Case {
    const char* name;
    model::GameId game;
    const char* view;
    std::size_t marker;
    // Turns attempts into copies for the hook. With 3 copies and a limit of 3, tearing 2 attempts
    // means 6 copies and the third attempt succeeds, while 9 copies spoil all three. For the lmu
    // block it is 24 against 30.
    int copies_per_attempt;
    int limit;
  } cases[] = {
      {"acc", model::GameId::Acc, "Local\\acpmf_physics", 0, 3, 3},
      {"acevo", model::GameId::AcEvo, "Local\\acevo_pmf_physics", 0, 3, 3},
      {"lmu block", model::GameId::Lmu, "LMU_Data", 1700, 6, 5},
  };
  for (const Case& c : cases) {
    for (const bool within : {true, false}) {
      SharedMemoryRig rig;
      // The mappings of all three games are put up in each run, and c.game picks the one that is
      // opened.
      rig.put_acc();
      rig.put_acevo();
      rig.maps.put("LMU_Data", varnell_test::demo_lmu_block());
      auto maps = open_shared_memory_maps(c.game, rig.env());
      ASSERT_TRUE(maps) << c.name;
      auto& view = rig.maps.at(c.view);
      // Torn on every attempt but the last allowed one, or on every one.
      const int torn_attempts = within ? c.limit - 1 : c.limit;
      // Set after the maps are open, so that copies made while opening do not use up the torn
      // ones.
      tear(view, c.marker, torn_attempts * c.copies_per_attempt);
      const bool got = read_shared_memory_maps(*maps, rig.clock.now()).has_value();
      EXPECT_EQ(got, within) << c.name;
    }
  }
}

TEST(SharedMemoryReads, Rf2PairNeedsEqualCountersAndAnUnchangedPair) {
  SharedMemoryRig rig;
  auto pair = varnell_test::demo_rf2_pair();
  rig.maps.put("$rFactor2SMMP_Telemetry$", pair.telemetry);
  rig.maps.put("$rFactor2SMMP_Scoring$", pair.scoring);
  auto maps = open_shared_memory_maps(model::GameId::Lmu, rig.env());
  ASSERT_TRUE(maps);
  ASSERT_TRUE(std::holds_alternative<Rf2PairMaps>(*maps)) << "no LMU_Data: the plugin pair";
  EXPECT_TRUE(read_shared_memory_maps(*maps, rig.clock.now()));
  // Equal counters alone are not enough: the pair must also differ from the last one read, or one
  // game update would come out as two frames.
  EXPECT_FALSE(read_shared_memory_maps(*maps, rig.clock.now())) << "the same pair again";
  auto& telemetry = rig.maps.at("$rFactor2SMMP_Telemetry$");
  // The begin counter is at byte 0 and the end counter at byte 4. The value 6 has to differ from
  // the demo pair's own counter, or the last read below would count as the same pair again.
  store_le<std::uint32_t>(telemetry.bytes().data(), 6);  // begin moved, end not: writing
  EXPECT_FALSE(read_shared_memory_maps(*maps, rig.clock.now()));
  // The counters agree again and are new, so the pair is taken.
  store_le<std::uint32_t>(telemetry.bytes().data() + 4, 6);
  EXPECT_TRUE(read_shared_memory_maps(*maps, rig.clock.now()));
}

TEST(SharedMemoryMapsOpen, LmuAndIracingChecks) {
  SharedMemoryRig rig;
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::Lmu, rig.env()));
  rig.maps.put("LMU_Data", std::vector<std::uint8_t>(1000));  // too small: the pair is tried
  auto pair = varnell_test::demo_rf2_pair();
  rig.maps.put("$rFactor2SMMP_Telemetry$", pair.telemetry);
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::Lmu, rig.env())) << "half a pair";
  rig.maps.put("$rFactor2SMMP_Scoring$", pair.scoring);
  EXPECT_TRUE(open_shared_memory_maps(model::GameId::Lmu, rig.env()));
  // The pair is still mapped here, so this shows that a block of full size is preferred to it.
  rig.maps.put("LMU_Data", varnell_test::demo_lmu_block());
  auto block = open_shared_memory_maps(model::GameId::Lmu, rig.env());
  ASSERT_TRUE(block);
  EXPECT_TRUE(std::holds_alternative<LmuBlockMaps>(*block));

  auto image = varnell_test::demo_iracing_image();
  rig.maps.put("Local\\IRSDKMemMapFileName", image);
  EXPECT_TRUE(open_shared_memory_maps(model::GameId::IRacing, rig.env()));
  // Clears bit 0 of byte 4 and leaves the rest of a good image alone. The changed image has to be
  // put again because the mapping holds a copy.
  image[4] &= 0xfe;  // not connected
  rig.maps.put("Local\\IRSDKMemMapFileName", image);
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::IRacing, rig.env()));
  // All bytes are 1, so the connected bit is set here and cannot be the reason for refusing this
  // image.
  rig.maps.put("Local\\IRSDKMemMapFileName", std::vector<std::uint8_t>(111, 1));
  EXPECT_FALSE(open_shared_memory_maps(model::GameId::IRacing, rig.env()));
}

TEST(SharedMemorySource, NotRunningRetriesOnceASecond) {
  SharedMemoryRig rig;
  auto source = rig.open(model::GameId::AcEvo);
  EXPECT_FALSE(source.maps);
  // Opening the source has already tried the maps once, and the second until the next try runs
  // from there.
  const int opens = rig.maps.opens();
  rig.clock.advance(999ms);
  EXPECT_TRUE(poll_shared_memory_source(source).empty());
  EXPECT_EQ(rig.maps.opens(), opens);
  rig.clock.advance(1ms);
  // Put up after the clock has moved but before the poll, so that a single call has to both open
  // the maps and read them.
  rig.put_acevo();
  EXPECT_EQ(poll_shared_memory_source(source).size(), 1u) << "opened and read in one pass";
}

TEST(SharedMemorySource, ClosesAfterTenSecondsWithoutAFrameAndReopensOnceASecond) {
  SharedMemoryRig rig;
  rig.put_acevo();
  auto source = rig.open(model::GameId::AcEvo);
  ASSERT_EQ(poll_shared_memory_source(source).size(), 1u);
  // Measured from the last frame: the pages stay mapped but unchanged, as when a game hangs or has
  // left its memory behind.
  rig.clock.advance(10'000ms);
  EXPECT_TRUE(poll_shared_memory_source(source).empty());
  EXPECT_TRUE(source.maps) << "10,000 ms exactly: still open";
  rig.clock.advance(1ms);
  poll_shared_memory_source(source);
  EXPECT_FALSE(source.maps);
  // The game has quit: reopen attempts at most once a second.
  rig.maps.remove("Local\\acevo_pmf_physics");
  int opens = rig.maps.opens();
  poll_shared_memory_source(source);
  // The first poll after closing tries again at once, without the clock moving. The one-second
  // wait counts from this attempt.
  EXPECT_GT(rig.maps.opens(), opens);
  opens = rig.maps.opens();
  rig.clock.advance(500ms);
  poll_shared_memory_source(source);
  EXPECT_EQ(rig.maps.opens(), opens);
  // 500 ms and 501 ms make 1,001 ms since that attempt, so another one is due.
  rig.clock.advance(501ms);
  poll_shared_memory_source(source);
  EXPECT_GT(rig.maps.opens(), opens);
}

TEST(SharedMemorySource, AShrunkObjectCountsAsClosed) {
  SharedMemoryRig rig;
  rig.put_acevo();
  auto source = rig.open(model::GameId::AcEvo);
  ASSERT_EQ(poll_shared_memory_source(source).size(), 1u);
  // The mapping keeps its name and its bytes and just stops reporting itself as intact.
  rig.maps.shrink("Local\\acevo_pmf_graphics");
  const auto copies = rig.maps.at("Local\\acevo_pmf_graphics").copies();
  EXPECT_TRUE(poll_shared_memory_source(source).empty());
  EXPECT_FALSE(source.maps);
  // The check has to come before the copy, since the bytes may no longer be there to read.
  EXPECT_EQ(rig.maps.at("Local\\acevo_pmf_graphics").copies(), copies) << "nothing copied";
  // Makes new entries that are intact again. The clock has not moved since the source was opened,
  // so a full second has to pass before they are found.
  rig.put_acevo(11);
  rig.clock.advance(999ms);
  EXPECT_TRUE(poll_shared_memory_source(source).empty());
  rig.clock.advance(1ms);
  EXPECT_EQ(poll_shared_memory_source(source).size(), 1u);
}

}  // namespace
}  // namespace varnell_core::games::source
