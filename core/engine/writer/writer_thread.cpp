#include "engine/writer/writer_thread.h"

#include <chrono>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/writer/session_writer.h"
#include "log/log.h"
#include "storage/db/session_database.h"

namespace varnell_core::engine::writer {
namespace {

constexpr std::size_t kStackBytes = 2u << 20;
constexpr std::string_view kThreadLog = "varnell_core::engine";

using Clock = std::chrono::steady_clock;

// One flush; while the database fails, the next try is due a retry interval later.
Status<> flush_now(SessionWriter& writer, std::optional<Clock::time_point>& retry_at) {
  auto done = apply_storage_messages(writer);
  if (done)
    retry_at.reset();
  else
    retry_at = Clock::now() + writer.timing.retry_every;
  return done;
}

void handle(SessionWriter& writer, StorageMsg message, std::optional<Clock::time_point>& retry_at) {
  if (std::holds_alternative<Retry>(message)) {
    (void)flush_now(writer, retry_at);
  } else if (auto* barrier = std::get_if<Barrier>(&message)) {
    auto done = flush_now(writer, retry_at);
    barrier->reply.send(done ? command::ReplyText() : command::ReplyText(done.error()));
  } else if (std::holds_alternative<Snapshot>(message)) {
    if (writer.last_failure && writer.host) writer.host->notice({*writer.last_failure});
  } else {
    writer.queue.push_back(std::move(message));
    writer.journal_current = false;
    if (!retry_at) {
      (void)flush_now(writer, retry_at);
      return;
    }
    // The database fails: the message and all that came with it go to the journal at once,
    // and the database is tried again when the retry is due, not once per message.
    take_arrivals(writer);
    journal_queue(writer);
  }
}

// The next message: one taken earlier with data first, then the channel's; while the
// database fails, the due retry runs when nothing comes before it. None once the channel
// has ended.
std::optional<StorageMsg> next_message(SessionWriter& writer, util::ChannelReceiver<StorageMsg>& in,
                                       std::optional<Clock::time_point>& retry_at) {
  for (;;) {
    if (!writer.held.empty()) {
      StorageMsg message = std::move(writer.held.front());
      writer.held.pop_front();
      return message;
    }
    if (!retry_at) return in.receive();
    if (auto message = in.receive_until(*retry_at)) return message;
    if (in.senders_gone()) return std::nullopt;
    (void)flush_now(writer, retry_at);
  }
}

// The engine's end: the sending side and the thread to join.
class WriterThread final : public SessionWriterLink {
 public:
  WriterThread(util::ChannelSender<StorageMsg> sender, pthread_t thread)
      : sender_(std::move(sender)), thread_(thread) {}
  ~WriterThread() override { close_and_join(); }

  bool send(StorageMsg message) override { return sender_.send(std::move(message)); }
  std::optional<command::CommandReply> barrier(command::CommandReply reply) override {
    auto back = sender_.send_or_return(StorageMsg{Barrier{std::move(reply)}});
    if (!back) return std::nullopt;
    return std::move(std::get<Barrier>(*back).reply);
  }
  void close_and_join() override {
    sender_.close();
    if (!joined_) {
      joined_ = true;
      pthread_join(thread_, nullptr);
    }
  }

 private:
  util::ChannelSender<StorageMsg> sender_;
  pthread_t thread_;
  bool joined_ = false;
};

}  // namespace

void session_writer_main(WriterStart start) {
  try {
    SessionWriter writer =
        make_session_writer(std::move(start.database_path), std::move(start.host));
    writer.timing = start.timing;
    writer.arrivals = &start.receiver;
    std::optional<Clock::time_point> retry_at;
    (void)flush_now(writer, retry_at);
    while (auto message = next_message(writer, start.receiver, retry_at))
      handle(writer, std::move(*message), retry_at);
    (void)apply_storage_messages(writer);
    if (!writer.journal_loaded && !writer.queue.empty()) set_aside_unjournalled(writer);
  } catch (const std::exception& e) {
    log::error(kThreadLog, std::string("session writer stopped: ") + e.what());
  } catch (...) {
    log::error(kThreadLog, "session writer stopped: unknown exception");
  }
}

std::filesystem::path database_path_in(const std::filesystem::path& data_dir) {
  return data_dir / storage::db::kDatabaseFileName;
}

Result<std::unique_ptr<SessionWriterLink>> spawn_session_writer(std::filesystem::path database_path,
                                                                host::SharedHost host,
                                                                util::ThreadCreate create) {
  auto [sender, receiver] = util::make_channel<StorageMsg>();
  // The body owns what it runs with; std::function needs a copyable callable.
  auto parts = std::make_shared<WriterStart>(
      WriterStart{std::move(receiver), std::move(database_path), std::move(host)});
  VARNELL_ASSIGN_OR_RETURN(auto thread, util::spawn_named_thread(
                                            "varnell-storage", kStackBytes,
                                            [parts]() mutable {
                                              WriterStart start = std::move(*parts);
                                              parts.reset();
                                              session_writer_main(std::move(start));
                                            },
                                            "spawn storage thread", create));
  return std::unique_ptr<SessionWriterLink>(
      std::make_unique<WriterThread>(std::move(sender), thread));
}

}  // namespace varnell_core::engine::writer
