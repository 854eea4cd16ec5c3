#include "shell_backup.h"

#include <thread>
#include <utility>

namespace varnell_devtools {

namespace json = varnell_core::json;

namespace {

void replace_token(json::Value& value, const std::string& token) {
  if (value.is_string()) {
    if (value.get<std::string>() == "$token") value = token;
    return;
  }
  if (!value.is_array() && !value.is_object()) return;
  for (auto item : value.items()) replace_token(item.value(), token);
}

}  // namespace

void AdvancedClock::sleep_for(duration length) { std::this_thread::sleep_for(length); }

void LastToken::remember(std::string_view method, const json::Value& answer) {
  if (method != "backup_preview" || !answer.is_object() || !answer.contains("token") ||
      !answer.at("token").is_string())
    return;
  std::lock_guard lock(mutex_);
  token_ = answer.at("token").get<std::string>();
}

json::Value LastToken::substitute(json::Value params) {
  std::string token;
  {
    std::lock_guard lock(mutex_);
    if (token_.empty()) return params;
    token = token_;
  }
  replace_token(params, token);
  return params;
}

}  // namespace varnell_devtools
