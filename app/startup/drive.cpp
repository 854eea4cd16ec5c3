/*
 * Runs a scripted session against the desktop application. parse_drive_script turns JSON lines
 * into steps, and a thread begun by Driver::start takes them in order, printing results as JSON
 * objects. Page steps are posted to the GUI thread and answer later, so begin_answer and
 * end_answer count the outstanding ones, and run_steps waits for that count to reach zero before
 * it ends the application. mutex_ guards the count and the channel map, and answered_ wakes the
 * waits. finish joins the thread and then prints the totals.
 */
#include "app/startup/drive.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/lib/router/router.h"
#include "app/lib/state/scripted_dialogs.h"
#include "json/json.h"
#include "util/regular_file.h"

namespace varnell_app::startup {

namespace json = varnell_core::json;
using varnell_core::fail;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMaxDriveBytes = 16u << 20;
constexpr auto kCloseWait = std::chrono::seconds(30);
constexpr auto kAnswerWait = std::chrono::seconds(60);

// A member of another type reads like an absent one, so callers that need the text test for empty.
std::string text_of(const json::Value& v, std::string_view key) {
  return v.contains(key) && v.at(key).is_string() ? v.at(key).get<std::string>() : std::string();
}

// The kind of an event text {"t":"KIND",…}; empty when it has none.
std::string event_kind(std::string_view text) {
  // Compares the opening bytes instead of parsing, so "t" must be the first member and stand
  // without spaces. {"t":"flush","d":…} gives "flush"; the same object with a space after the
  // colon gives an empty kind.
  constexpr std::string_view kPrefix = R"({"t":")";
  if (!text.starts_with(kPrefix)) return {};
  const auto end = text.find('"', kPrefix.size());
  return end == std::string_view::npos
             ? std::string()
             : std::string(text.substr(kPrefix.size(), end - kPrefix.size()));
}

json::Value request_arguments(std::string_view method, json::Value params) {
  json::Value args = json::Value::object();
  args["method"] = std::string(method);
  args["params"] = std::move(params);
  return args;
}

}  // namespace

// The driver's stand-in for a window's page channel: frames counted (and acknowledged, as
// a page does), flush requests answered saved, every other event counted by kind.
class DriverChannel final : public lib::state::EventChannel {
 public:
  // Keeps references to the runtime and the shell, so both must outlive the channel.
  DriverChannel(lib::runtime::Runtime& runtime, lib::state::Shell& shell, std::string label,
                bool ack)
      : runtime_(runtime), shell_(shell), label_(std::move(label)), ack_(ack) {}

  // Returns true on every path, a caught exception included, so the sender never sees a failure
  // from this channel. The catch is needed because an exception leaving a noexcept function ends
  // the program.
  bool send(std::string_view text) noexcept override {
    try {
      const std::string kind = event_kind(text);
      std::lock_guard lock(mutex_);
      if (kind == "frame") {
        const auto now = Clock::now();
        if (frames_ == 0) first_ = now;
        last_ = now;
        ++frames_;
        if (ack_) request("frame_ack", json::Value::object());
        return true;
      }
      ++events_[kind];
      if (kind == "flush") {
        auto event = json::parse(text);
        // The id goes back exactly as it came, whatever its type, so that the reply can be matched
        // to its flush. An event without one is counted but not answered.
        if (event && event->contains("d") && event->at("d").contains("requestId")) {
          json::Value params = json::Value::object();
          params["requestId"] = event->at("d").at("requestId");
          params["ok"] = true;
          request("flushed", std::move(params));
        }
      }
      return true;
    } catch (...) {
      return true;
    }
  }

  void write_stats(json::Writer& w) {
    std::lock_guard lock(mutex_);
    w.begin_object().key("frames").uinteger(frames_);
    const double seconds = std::chrono::duration<double>(last_ - first_).count();
    // The rate counts the gaps between frames: 61 frames over one second give 60 / 1 = 60. A
    // single frame has no gap, and two at the same instant would divide by zero, so both cases
    // write 0.
    w.key("framesPerSecond").f64(frames_ > 1 && seconds > 0 ? (frames_ - 1) / seconds : 0.0);
    w.key("events").begin_object();
    for (const auto& [kind, n] : events_) w.key(kind).uinteger(n);
    w.end_object().end_object();
  }

 private:
  void request(std::string_view method, json::Value params) {
    lib::router::handle_request(runtime_, shell_, request_arguments(method, std::move(params)),
                                label_, [](lib::router::RequestAnswer) {});
  }

  lib::runtime::Runtime& runtime_;
  lib::state::Shell& shell_;
  const std::string label_;
  const bool ack_;
  std::mutex mutex_;
  std::uint64_t frames_ = 0;
  Clock::time_point first_{}, last_{};
  std::map<std::string, std::uint64_t> events_;
};

// Stops at the first bad line and returns its error, so a script is taken whole or not at all. The
// keys are tried in a fixed order: a line with both "quit" and "request" is a quit. Only quit and
// dialog steps may leave out "window".
varnell_core::Result<DriveScript> parse_drive_script(std::string_view text) {
  DriveScript steps;
  std::size_t line_number = 0;
  std::size_t at = 0;
  // `end` is at most the text's size, so a last line without a newline is still read, and `at`
  // then becomes size + 1 and ends the loop. A text ending in a newline gives one more, empty
  // line, which is skipped.
  while (at <= text.size()) {
    const auto end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    // Blank lines are skipped after they are counted, so the numbers in errors and results match
    // the script file.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    const auto bad = [line_number](std::string_view why) {
      return fail("drive line " + std::to_string(line_number) + ": " + std::string(why));
    };
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return bad("not a JSON object");
    const json::Value& v = *parsed;
    DriveStep step;
    step.line = line_number;
    if (v.contains("at_ms")) {
      if (!v.at("at_ms").is_number_unsigned()) return bad("\"at_ms\" must be a whole number");
      step.at_ms = v.at("at_ms").get<std::uint64_t>();
    }
    step.window = text_of(v, "window");
    if (v.contains("quit")) {
      step.kind = DriveStep::Kind::Quit;
    } else if (v.contains("dialog")) {
      step.kind = DriveStep::Kind::Dialog;
      // A null passes the check but leaves step.answer as it was initialised, which keeps it apart
      // from a path.
      if (!v.at("dialog").is_null() && !v.at("dialog").is_string())
        return bad("\"dialog\" must be a path or null");
      if (v.at("dialog").is_string()) step.answer = v.at("dialog").get<std::string>();
    } else if (step.window.empty()) {
      return bad("a step needs \"window\"");
    } else if (v.contains("subscribe")) {
      step.kind = DriveStep::Kind::Subscribe;
      // Frames are acknowledged unless "ack" is exactly "none"; any other value, or none at all,
      // leaves it on.
      step.ack = text_of(v, "ack") != "none";
    } else if (v.contains("request")) {
      step.kind = DriveStep::Kind::Request;
      step.text = text_of(v, "request");
      if (step.text.empty()) return bad("\"request\" must be a method name");
      // Kept as JSON text because run_page_step pastes it straight into a script expression.
      if (v.contains("params")) step.params = json::dump(v.at("params"));
    } else if (v.contains("js")) {
      step.kind = DriveStep::Kind::Js;
      step.text = text_of(v, "js");
    } else if (v.contains("close")) {
      step.kind = DriveStep::Kind::Close;
    } else if (v.contains("screenshot")) {
      step.kind = DriveStep::Kind::Screenshot;
      step.text = text_of(v, "screenshot");
      if (step.text.empty()) return bad("\"screenshot\" must be a file");
    } else {
      return bad("unknown step");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

varnell_core::Result<DriveScript> read_drive_script(const std::filesystem::path& file) {
  const auto text = varnell_core::util::read_limited_file(file, kMaxDriveBytes);
  if (!text) return fail("cannot read " + file.string());
  return parse_drive_script(*text);
}

Driver::Driver(varnell_app::desktop::Application& app, lib::runtime::Runtime& runtime,
               lib::state::Shell& shell, DriveScript script, Clock::time_point start, Print print)
    : app_(app),
      runtime_(runtime),
      shell_(shell),
      script_(std::move(script)),
      start_(start),
      print_(std::move(print)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here
// when finish has not done it.
Driver::~Driver() {
  stop_ = true;
  answered_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The handler is set before the thread starts, so a web process that ends during the first step is
// already counted and printed.
void Driver::start() {
  app_.set_web_process_handler([this](const varnell_app::desktop::WebProcessEnd& end) {
    ++web_process_ends_;
    json::Writer w;
    w.begin_object().key("window").string(end.label).key("webProcess").string(end.reason);
    print_(w.key("reloaded").boolean(end.reloaded).end_object().take());
  });
  thread_ = std::thread([this] { run_steps(); });
}

// Null until a subscribe step for this label has run.
std::shared_ptr<lib::state::EventChannel> Driver::channel_for(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = channels_.find(label);
  return it == channels_.end() ? nullptr : it->second;
}

// Each call needs exactly one end_answer, whether the step succeeds, fails or cannot be posted. A
// missing one makes run_steps wait for the whole of kAnswerWait.
void Driver::begin_answer() {
  std::lock_guard lock(mutex_);
  ++outstanding_;
}

void Driver::end_answer() {
  std::lock_guard lock(mutex_);
  --outstanding_;
  answered_.notify_all();
}

void Driver::run_steps() {
  // A step whose answer never comes (a page that never draws, a promise that never settles)
  // is reported, and the program ends all the same.
  const auto wait_answers = [this] {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, so going on past this line means the time ran out
    // with answers still outstanding.
    if (answered_.wait_for(lock, kAnswerWait, [this] { return outstanding_ == 0 || stop_; }))
      return;
    json::Writer w;
    w.begin_object().key("error").string("no answer within " + std::to_string(kAnswerWait.count()) +
                                         " s");
    print_(w.key("unanswered").uinteger(outstanding_).end_object().take());
  };
  for (const DriveStep& step : script_) {
    if (step.at_ms) {
      std::unique_lock lock(mutex_);
      // Times count from start_, not from the previous step: a step with at_ms 500 that is reached
      // at 800 ms runs at once. end_answer also wakes this wait, but the predicate lets only stop_
      // end it early.
      answered_.wait_until(lock, start_ + std::chrono::milliseconds(*step.at_ms),
                           [this] { return stop_.load(); });
    }
    if (stop_) return;
    // Steps after a quit are not run, but answers still outstanding are waited for below.
    if (step.kind == DriveStep::Kind::Quit) break;
    run_step(step);
  }
  wait_answers();
  if (close_sent_) {
    // The close handshake ends the program when the page confirms; a refused close does not.
    std::unique_lock lock(mutex_);
    // When the page refuses, the wait lasts its full 30 seconds and the quit is posted anyway.
    answered_.wait_for(lock, kCloseWait, [this] { return stop_.load(); });
  }
  (void)app_.post([this] { app_.quit(); });
}

void Driver::run_step(const DriveStep& step) {
  if (step.kind == DriveStep::Kind::Dialog) {
    // The cast gives null for dialogs of another kind, and for none at all; the step then does
    // nothing.
    if (auto* scripted = dynamic_cast<lib::state::ScriptedDialogs*>(shell_.dialogs.get()))
      scripted->queue_answer(step.answer);
    return;
  }
  const std::string window = step.window;
  if (step.kind == DriveStep::Kind::Subscribe) {
    auto channel = std::make_shared<DriverChannel>(runtime_, shell_, window, step.ack);
    {
      std::lock_guard lock(mutex_);
      // A second subscribe for the same window replaces the channel, so finish reports the counts
      // of the latest one only.
      channels_[window] = channel;
    }
    lib::state::subscribe(shell_, window, channel);
    return;
  }
  // Counted before posting, because the task may run on the GUI thread and reach end_answer before
  // post returns.
  begin_answer();
  if (step.kind == DriveStep::Kind::Close) close_sent_ = true;
  // A page step waits for the page to load and draw: before that it has no bridge, and a
  // promise the first navigation drops would never answer.
  auto posted = app_.post([this, step] {
    auto* target = app_.window(step.window);
    if (!target) return step_failed(step.window, "no such window");
    target->on_first_paint([this, step] {
      // Looked up again because the window may have gone between the posted task and its first
      // paint.
      auto* painted = app_.window(step.window);
      if (!painted) return step_failed(step.window, "no such window");
      run_page_step(*painted, step);
    });
  });
  // A task that could not be posted never reaches end_answer, so its count is given back here.
  if (!posted) end_answer();
}

// Gives back the step's count as well, so callers return at once and must not call end_answer
// themselves.
void Driver::step_failed(const std::string& window, std::string_view why) {
  json::Writer w;
  w.begin_object().key("window").string(window).key("error").string(why).end_object();
  print_(w.take());
  end_answer();
}

// Each branch leads to one printed object and one end_answer. What is left after Request, Js and
// Close is a screenshot, since run_steps and run_step have dealt with the other kinds.
void Driver::run_page_step(varnell_app::desktop::WebWindow& target, const DriveStep& step) {
  const std::string& window = step.window;
  if (step.kind == DriveStep::Kind::Request) {
    // The page's own round trip, timed in the page; a refusal {code, message} prints its
    // message.
    const std::string expression =
        "(async () => { const t0 = performance.now(); try { const value = await "
        "window.__VARNELL_IPC__.invoke(\"request\", {method: " +
        json::Writer().string(step.text).take() + ", params: " + step.params +
        "}); return {answer: value === undefined ? null : value, ms: performance.now() - t0}; } "
        "catch (e) { return {error: e !== null && typeof e === \"object\" ? String(e.message) : "
        "String(e), ms: performance.now() - t0}; } })()";
    // The expression catches a refused request and returns it as an object with "error", so `out`
    // fails only when the evaluation itself does. An undefined value is turned into null there,
    // because JSON leaves out undefined members and "answer" would be lost.
    target.evaluate(expression, [this, window, method = step.text,
                                 line = step.line](varnell_core::Result<std::string> out) {
      json::Writer w;
      // Answers may arrive in another order than the steps, so "step" carries the script line that
      // each belongs to.
      w.begin_object().key("window").string(window).key("step").uinteger(line);
      w.key("request").string(method);
      // A failed evaluation has no text, so "null" is parsed in its place; the error printed below
      // still comes from `out`.
      auto value = json::parse(out ? *out : std::string("null"));
      if (!out || !value || !value->is_object()) {
        w.key("error").string(out ? std::string("unreadable answer") : out.error());
      } else {
        if (value->contains("answer")) w.key("answer").value(value->at("answer"));
        if (value->contains("error")) w.key("error").value(value->at("error"));
        if (value->contains("ms")) w.key("ms").value(value->at("ms"));
      }
      print_(w.end_object().take());
      end_answer();
    });
    return;
  }
  if (step.kind == DriveStep::Kind::Js) {
    target.evaluate(step.text, [this, window](varnell_core::Result<std::string> out) {
      json::Writer w;
      w.begin_object().key("window").string(window);
      auto value = json::parse(out ? *out : std::string("null"));
      // Any JSON value counts as a result here, null included, whereas a request's answer must be
      // an object.
      if (out && value)
        w.key("value").value(*value);
      else
        w.key("error").string(out ? std::string("unreadable value") : out.error());
      print_(w.end_object().take());
      end_answer();
    });
    return;
  }
  if (step.kind == DriveStep::Kind::Close) {
    json::Writer w;
    print_(w.begin_object()
               .key("window")
               .string(window)
               .key("close")
               .string("sent")
               .end_object()
               .take());
    // The step counts as answered once its close is announced; the outcome is left to the
    // close_sent_ wait in run_steps.
    end_answer();
    target.send_delete_event();
    return;
  }
  target.screenshot(
      step.text, [this, window, file = step.text](varnell_core::Result<std::pair<int, int>> shot) {
        json::Writer w;
        w.begin_object().key("window").string(window).key("screenshot").string(file);
        if (shot)
          w.key("width").integer(shot->first).key("height").integer(shot->second);
        else
          w.key("error").string(shot.error());
        print_(w.end_object().take());
        end_answer();
      });
}

// True only when no web process ended during the run. The thread is joined before the report, so
// no step can add a channel while the totals are written.
bool Driver::finish() {
  app_.set_web_process_handler(nullptr);
  stop_ = true;
  answered_.notify_all();
  if (thread_.joinable()) thread_.join();
  json::Writer w;
  w.begin_object().key("drive").string("end");
  w.key("ms").integer(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  w.key("windows").begin_object();
  {
    // write_stats takes the channel's own mutex while this one is held, so code that needs both
    // must lock them in the same order.
    std::lock_guard lock(mutex_);
    for (const auto& [label, channel] : channels_) {
      w.key(label);
      channel->write_stats(w);
    }
  }
  w.end_object().key("webProcessEnds").integer(web_process_ends_.load());
  w.key("threads").begin_array();
  for (const std::string& name : thread_names()) w.string(name);
  print_(w.end_array().end_object().take());
  return web_process_ends_.load() == 0;
}

// Linux lists each thread of the process as a folder here, with its name in "comm". If the list
// cannot be opened, the error_code form gives an end iterator and the result is empty. A thread
// that ends before its name is read is left out.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

}  // namespace varnell_app::startup
