/*
 * Checks that backup_dispatch in this form answers NotHandled to the four backup methods, just as
 * to a foreign name and an empty one, with each call run as a task on a small runtime.
 */
#include "app/native/backup/backup_dispatch.h"

#include <gtest/gtest.h>

#include <future>

#include "json/json.h"
#include "support/shell_fixture.h"

namespace varnell_app::native::backup {
namespace {

namespace runtime = varnell_app_lib::runtime;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;

TEST(BackupDispatch, TheLeastFormHandlesNothing) {
  varnell_test::ShellFixture f;
  auto rt = runtime::Runtime::start({1, 1}).value();
  for (const char* method : {"backup_export", "backup_preview", "backup_restore", "backup_discard",
                             "list_sessions", ""}) {
    std::promise<Kind> kind;
    auto task = [](runtime::Runtime& r, varnell_app_lib::state::Shell& s, std::string m,
                   std::promise<Kind>& out) -> runtime::Task<void> {
      out.set_value((co_await backup_dispatch(r, s, m, varnell_core::json::Value::object())).kind);
    };
    // The task writes to this turn's promise by reference, so get() must return before the turn
    // ends.
    runtime::spawn(*rt, task(*rt, *f.shell, method, kind));
    EXPECT_EQ(kind.get_future().get(), Kind::NotHandled) << method;
  }
}

}  // namespace
}  // namespace varnell_app::native::backup
