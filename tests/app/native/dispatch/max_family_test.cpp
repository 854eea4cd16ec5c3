/*
 * Runs the max_ request rows outside the shell: a method name is looked up in the request table,
 * its max handler gets an Ears and a command sink, and the JSON answer is compared. Hears replaces
 * the speech engine, so the heard text is fixed whatever audio goes in. MaxRig joins the parts:
 * handlers read or change its speech object, and commands they send land in its channel, where a
 * test reads them back. The rig writes a model file before building Ears, and the tests rely on
 * the model being ready from the start.
 */
#include "app/native/dispatch/max_family.h"

#include <gtest/gtest.h>

#include "app/ears/ears.h"
#include "app/lib/requests/native_row.h"
#include "app/native/dispatch/request_table.h"
#include "codec/base64.h"
#include "engine/command/command.h"
#include "json/value.h"
#include "support/paths.h"
#include "util/channel.h"

namespace ears = varnell_app::ears;
namespace dispatch = varnell_app::native::dispatch;
namespace requests = varnell_app::lib::requests;
using varnell_core::json::Value;

namespace {

// A recogniser that always hears the same words.
class Hears final : public ears::Recognizer, public ears::RecognitionContext {
 public:
  varnell_core::Result<std::unique_ptr<ears::RecognitionContext>> load(
      const std::filesystem::path&) override {
    // One class plays both roles: loading ignores the path and hands out a fresh Hears as the
    // context.
    return std::unique_ptr<ears::RecognitionContext>(std::make_unique<Hears>());
  }
  varnell_core::Result<std::string> recognise(const ears::RecognitionRequest&) override {
    // The outer spaces are deliberate: the answer and the command must both carry the trimmed
    // text.
    return std::string(" box this lap ");
  }
};

struct MaxRig {
  varnell_test::TempDir dir;
  std::pair<varnell_core::util::ChannelSender<varnell_core::engine::Command>,
            varnell_core::util::ChannelReceiver<varnell_core::engine::Command>>
      channel = varnell_core::util::make_channel<varnell_core::engine::Command>();
  // A reference into channel, so channel has to be declared, and thus built, before it.
  varnell_core::util::ChannelReceiver<varnell_core::engine::Command>& commands = channel.second;
  std::unique_ptr<ears::Ears> speech;

  MaxRig() {
    varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", "model");
    speech = std::make_unique<ears::Ears>(dir / "models", ears::SpeechModelSource{},
                                          std::make_unique<Hears>());
  }
  // As `varnell-devtools ears` calls them: the program's row, the tool's own services; none
  // for a name that is no Max row.
  std::optional<varnell_core::Result<Value>> call(std::string_view method, const char* params) {
    const dispatch::RequestRow* row = dispatch::find_request(method);
    // An empty optional means no Max handler ran; a handler that ran and failed gives a filled
    // optional holding an error.
    if (!row || !row->native || !row->native->max) return std::nullopt;
    requests::MaxServices services{*speech, [this](varnell_core::engine::Command command) {
                                     (void)channel.first.send(std::move(command));
                                   }};
    return row->native->max(services, Value::parse(params));
  }
};

TEST(MaxRequests, RoutesTheFourMethodsAndOnlyThem) {
  using varnell_core::bridge::Pool;
  for (const char* method : {"max_config", "max_status", "max_prepare", "max_audio"}) {
    const dispatch::RequestRow* row = dispatch::find_request(method);
    ASSERT_TRUE(row && row->native && row->native->max) << method;
    EXPECT_EQ(row->family, "max") << method;
    EXPECT_EQ(row->marks.pool,
              std::string_view(method) == "max_audio" ? Pool::Blocking : Pool::Worker)
        << method;
  }
  EXPECT_EQ(dispatch::find_request("max_quiet"), nullptr);
  MaxRig rig;
  // A core row has no native part, so call stops before any handler.
  EXPECT_FALSE(rig.call("list_sessions", "{}"));
  const auto status = rig.call("max_status", "{}");
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((*status)->dump(), R"({"error":null,"got":0,"model":"ready","total":0})");
  const auto prepared = rig.call("max_prepare", "{}");  // ready: nothing starts
  ASSERT_TRUE(prepared && *prepared);
  EXPECT_EQ((**prepared)["model"], Value("ready"));
}

TEST(MaxRequests, ConfigWithoutLanguageIsPortuguese) {
  MaxRig rig;
  // Sets English first, so the next call shows the language being reset and not merely left at its
  // initial value.
  ASSERT_TRUE(rig.call("max_config", R"({"lang":"en"})"));
  EXPECT_EQ(rig.speech->settings().lang, "en");
  ASSERT_TRUE(rig.call("max_config", R"({"enabled":true})"));  // no lang: Portuguese
  EXPECT_EQ(rig.speech->settings().lang, "pt-BR");
}

TEST(MaxRequests, AudioSendsMaxHeardToTheEngine) {
  MaxRig rig;
  ASSERT_TRUE(rig.call("max_config", R"({"comments":true})"));
  const std::string pcm = varnell_core::codec::base64_encode(std::vector<std::uint8_t>(3'200, 0));
  const auto answer = rig.call("max_audio", (R"({"pcm":")" + pcm + R"("})").c_str());
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->dump(), R"({"text":"box this lap"})");
  // The deadline is now, so the command must already be in the channel when max_audio returns.
  const auto sent = rig.commands.receive_until(std::chrono::steady_clock::now());
  ASSERT_TRUE(sent);
  EXPECT_EQ(varnell_core::engine::command::command_json(*sent),
            R"({"type":"maxHeard","text":"box this lap","comments":true})");
  // One base64 character carries 6 bits, too few for a byte; the error names offset 1, the end of
  // the text.
  const auto bad = rig.call("max_audio", R"({"pcm":"A"})");
  ASSERT_TRUE(bad);
  ASSERT_FALSE(*bad);
  EXPECT_EQ(bad->error(), "invalid base64 at byte 1");
}

}  // namespace
