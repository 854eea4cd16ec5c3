#include "engine/writer/writer_thread.h"

#include <exception>
#include <tuple>
#include <utility>

#include "engine/writer/session_writer.h"
#include "log/log.h"
#include "storage/db/session_database.h"

namespace varnell_core::engine::writer {
namespace {

constexpr std::size_t kStackBytes = 2u << 20;
constexpr std::string_view kThreadLog = "varnell_core::engine";

void handle(SessionWriter& writer, StorageMsg message) {
  if (std::holds_alternative<Retry>(message)) {
    (void)apply_storage_messages(writer);
  } else if (auto* barrier = std::get_if<Barrier>(&message)) {
    auto done = apply_storage_messages(writer);
    barrier->reply.send(done ? command::ReplyText() : command::ReplyText(done.error()));
  } else if (std::holds_alternative<Snapshot>(message)) {
    if (writer.last_failure && writer.host) writer.host->notice({*writer.last_failure});
  } else {
    writer.queue.push_back(std::move(message));
    (void)apply_storage_messages(writer);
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
    (void)apply_storage_messages(writer);
    while (auto message = start.receiver.receive()) handle(writer, std::move(*message));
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
