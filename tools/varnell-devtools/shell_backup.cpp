#include "shell_backup.h"

#include <thread>
#include <utility>

namespace varnell_devtools {

namespace json = varnell_core::json;

namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

void replace_stand_ins(json::Value& value, const Texts& texts) {
  if (value.is_string()) {
    if (auto it = texts.find(value.get_ref<const std::string&>()); it != texts.end())
      value = it->second;
    return;
  }
  if (!value.is_array() && !value.is_object()) return;
  for (auto item : value.items()) replace_stand_ins(item.value(), texts);
}

// The member's text, or none.
const std::string* answered_text(const json::Value& answer, std::string_view key) {
  if (!answer.is_object() || !answer.contains(key) || !answer.at(key).is_string()) return nullptr;
  return &answer.at(key).get_ref<const std::string&>();
}

}  // namespace

void AdvancedClock::sleep_for(duration length) { std::this_thread::sleep_for(length); }

void LastAnswers::remember(std::string_view method, const json::Value& answer) {
  std::lock_guard lock(mutex_);
  if (method == "backup_preview") {
    if (const std::string* token = answered_text(answer, "token")) texts_["$token"] = *token;
  } else if (method == "remote_sync_source") {
    const std::string* id = answered_text(answer, "id");
    const std::string* generation = answered_text(answer, "generation");
    // Both or neither, so the kept id and generation come from the same answer.
    if (id && generation) {
      texts_["$sourceId"] = *id;
      texts_["$generation"] = *generation;
    }
  } else if (method == "export_session" && answer.is_string()) {
    texts_["$export"] = answer.get<std::string>();
  }
}

json::Value LastAnswers::substitute(json::Value params) {
  Texts texts;
  {
    std::lock_guard lock(mutex_);
    if (texts_.empty()) return params;
    // Copied so that the walk through the params runs without the lock.
    texts = texts_;
  }
  replace_stand_ins(params, texts);
  return params;
}

}  // namespace varnell_devtools
