// The link's guard of the shell's data operations, over a real app-data gate.

#include "remote/entry/data_operation_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "gate/app_data_gate.h"
#include "remote/link_fixture.h"

namespace varnell_core::remote::entry {
namespace {

using namespace std::chrono_literals;
using testing::LinkFixture;

// Regression: the guard closed the gate first and waited out the writers, holding up every
// write of the app, for an operation it then refused anyway.
TEST(DataOperationGuard, FollowingRefusesAtOnceWithTheGateOpen) {
  LinkFixture f;
  auto gate = gate::AppDataGate::create();
  auto writer = gate::enter_app_data_write(gate);  // would hold a closing gate for the wait
  f.link->following = true;
  const auto start = std::chrono::steady_clock::now();
  const auto begun = data_operation_guard(*f.link, *gate, true, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), "backup unavailable while following a driver");
  EXPECT_FALSE(gate::app_data_exclusive(*gate));
  EXPECT_TRUE(gate::enter_app_data_write(gate)) << "writes go on";
}

TEST(DataOperationGuard, NotFollowingTheGateIsClosedUntilTheEnd) {
  LinkFixture f;
  auto gate = gate::AppDataGate::create();
  ASSERT_TRUE(data_operation_guard(*f.link, *gate, true, 1s));
  EXPECT_EQ(gate::enter_app_data_write(gate).error(), "app data is being updated");
  ASSERT_TRUE(data_operation_guard(*f.link, *gate, false));
  EXPECT_TRUE(gate::enter_app_data_write(gate));
}

// A follow that stands while the guard waits for the writers is refused once they are gone;
// the gate stays closed for the caller's end step.
TEST(DataOperationGuard, AFollowBegunDuringTheWaitIsRefusedWithTheGateClosed) {
  LinkFixture f;
  auto gate = gate::AppDataGate::create();
  auto writer = gate::enter_app_data_write(gate);
  ASSERT_TRUE(writer);
  auto begun = std::async(std::launch::async,
                          [&] { return data_operation_guard(*f.link, *gate, true, 5s); });
  while (!gate::app_data_exclusive(*gate)) std::this_thread::sleep_for(1ms);
  f.link->following = true;
  gate::release_app_data_write(*writer);
  const auto answer = begun.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "backup unavailable while following a driver");
  EXPECT_TRUE(gate::app_data_exclusive(*gate));
  data_operation_guard(*f.link, *gate, false);
  EXPECT_FALSE(gate::app_data_exclusive(*gate));
}

TEST(DataOperationGuard, WritersThatDoNotEndTimeOut) {
  LinkFixture f;
  auto gate = gate::AppDataGate::create();
  auto writer = gate::enter_app_data_write(gate);
  const auto begun = data_operation_guard(*f.link, *gate, true, 100ms);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), "timed out waiting for app data writes");
  data_operation_guard(*f.link, *gate, false);
}

}  // namespace
}  // namespace varnell_core::remote::entry
