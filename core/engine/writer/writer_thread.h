#pragma once

// The writer thread "varnell-storage": its body (`session_writer_main`) and its start by the
// engine, which keeps the thread's end of the channel as its `SessionWriterLink`.

#include <filesystem>
#include <memory>

#include "base/result.h"
#include "engine/host/engine_host.h"
#include "engine/writer/session_writer.h"
#include "engine/writer/storage_msg.h"
#include "engine/writer/writer_link.h"
#include "util/channel.h"
#include "util/named_thread.h"

namespace varnell_core::engine::writer {

// What the engine hands the thread.
struct WriterStart {
  util::ChannelReceiver<StorageMsg> receiver;
  std::filesystem::path database_path;  // "gt7.db" of the data directory
  host::SharedHost host;
  WriterTiming timing{};  // tests shorten it
};

// The thread body: a flush at once (the journal of an earlier run, the database opened),
// then each message as it comes (data: queued and flushed; Retry: a flush; Barrier: a flush
// answered on its reply; Snapshot: the stored failure sent again), and a last flush once
// the engine closed the channel. A journal still unreadable then leaves the queue in the
// rejected file rather than losing it. While the database fails (locked by another program,
// say), data is journalled as it comes, with everything the channel holds, in one write,
// and the database is tried again every `retry_every`: every message received is in the
// journal within `journal_after` and a busy slice (20 ms), outage or not.
void session_writer_main(WriterStart start);

// "gt7.db" of the data directory.
std::filesystem::path database_path_in(const std::filesystem::path& data_dir);

// Starts the thread (2 MiB of stack) on a new channel; fails with "spawn storage thread: "
// and the system's text. `create` replaces pthread_create in tests.
Result<std::unique_ptr<SessionWriterLink>> spawn_session_writer(
    std::filesystem::path database_path, host::SharedHost host,
    util::ThreadCreate create = pthread_create);

}  // namespace varnell_core::engine::writer
