#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/writer/session_writer.h"
#include "support/paths.h"
#include "support/recording_host.h"

// A writer over "gt7.db" of a temporary data directory, with a host that keeps its notices.
namespace varnell_test::writer {

struct WriterRig {
  TempDir dir;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  varnell_core::engine::writer::SessionWriter writer =
      varnell_core::engine::writer::make_session_writer(dir / "gt7.db", host);

  std::filesystem::path journal() const { return dir / "gt7.pending.json"; }
  std::filesystem::path rejected() const { return dir / "gt7.rejected.jsonl"; }

  // The notices sent so far, as their JSON payloads; taken, so that the next call sees only
  // newer ones.
  std::vector<nlohmann::json> take_notices() {
    std::vector<nlohmann::json> out;
    for (const auto& call : host->calls()) {
      auto event = nlohmann::json::parse(call.json);
      if (event["t"] == "notice") out.push_back(event["d"]);
    }
    host->clear();
    return out;
  }
};

// "saved" / "error" with its pending count, or "sessionEnded:<laps>", one word a notice.
inline std::vector<std::string> words(const std::vector<nlohmann::json>& notices) {
  std::vector<std::string> out;
  for (const auto& n : notices) {
    if (n["kind"] == "sessionEnded") {
      out.push_back("sessionEnded:" + std::to_string(n["laps"].get<int>()));
    } else {
      out.push_back(n["state"].get<std::string>() + ":" + std::to_string(n["pending"].get<int>()));
    }
  }
  return out;
}

}  // namespace varnell_test::writer
