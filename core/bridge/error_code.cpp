/*
 * Sorts a failure's text into one of the closed codes by an ordered table of text rules, and
 * writes a request's outcome as the JSON text a page receives. A failed answer carries only its
 * text, so bridge_reply_text has request_error look up the code through error_code_of, and
 * write_request_error then puts both into the reply. Nothing is kept between calls.
 */
#include "bridge/error_code.h"

#include "json/json.h"

namespace varnell_core::bridge {
namespace {

enum class Match : std::uint8_t { Whole, Start, End, Inside };

// The comparison is by exact bytes, case included, so rewording a failure elsewhere can change its
// code: "session not found" ends in " not found" and gives NotFound, while "session not found: 12"
// fits no rule and gives Failed.
struct CodeRule {
  Match match;
  std::string_view text;
  ErrorCode code;
};

// First match wins: the following refusals before "unavailable", the parameter readers' texts
// (the JSON kit's and the families' own) before the rest.
constexpr CodeRule kRules[] = {
    {Match::Start, "unknown request: ", ErrorCode::UnknownRequest},
    {Match::Whole, "notWhileFollowing", ErrorCode::NotWhileFollowing},
    {Match::Inside, "while following", ErrorCode::NotWhileFollowing},
    {Match::Whole, "app data is being updated", ErrorCode::Busy},
    {Match::Inside, "is already running", ErrorCode::Busy},
    {Match::Whole, "a window is closing", ErrorCode::Busy},
    {Match::Start, "file access denied", ErrorCode::Denied},
    {Match::Start, "missing field `", ErrorCode::BadParams},
    {Match::Start, "unknown field `", ErrorCode::BadParams},
    {Match::Start, "unknown variant `", ErrorCode::BadParams},
    {Match::Start, "invalid type: ", ErrorCode::BadParams},
    {Match::Start, "invalid value: ", ErrorCode::BadParams},
    {Match::Start, "invalid length ", ErrorCode::BadParams},
    {Match::Start, "invalid request arguments", ErrorCode::BadParams},
    {Match::Start, "invalid bridge message", ErrorCode::BadParams},
    {Match::Start, "missing or invalid ", ErrorCode::BadParams},
    {Match::Start, "missing ", ErrorCode::BadParams},
    {Match::Start, "invalid command: ", ErrorCode::BadParams},
    {Match::Start, "unknown command: ", ErrorCode::BadParams},
    {Match::End, " not found", ErrorCode::NotFound},
    {Match::Inside, "unavailable", ErrorCode::Unavailable},
    {Match::Start, "no opener on this system", ErrorCode::Unavailable},
    {Match::Start, "no notification service on this system", ErrorCode::Unavailable},
    {Match::Start, "no microphone settings page on this system", ErrorCode::Unavailable},
};

bool matches(const CodeRule& rule, std::string_view message) {
  switch (rule.match) {
    case Match::Whole: return message == rule.text;
    case Match::Start: return message.starts_with(rule.text);
    case Match::End: return message.ends_with(rule.text);
    // Inside leaves the switch for the search below, which finds the text at any position, the
    // start and end included.
    case Match::Inside: break;
  }
  return message.find(rule.text) != std::string_view::npos;
}

}  // namespace

// Walks the rules in table order; an empty message fits none, since no rule's text is empty, and
// gives Failed.
ErrorCode error_code_of(std::string_view message) {
  for (const CodeRule& rule : kRules)
    if (matches(rule, message)) return rule.code;
  return ErrorCode::Failed;
}

void write_request_error(json::Writer& out, const RequestError& error) {
  out.begin_object();
  out.key("code").string(error_code_text(error.code));
  out.key("message").string(error.message);
  out.end_object();
}

std::string bridge_reply_text(const Result<std::string>& answer) {
  // The answer is pasted in unquoted and unchecked, so it must already be one complete JSON value:
  // 3 becomes {"value":3}.
  if (answer) return "{\"value\":" + *answer + "}";
  json::Writer out;
  out.begin_object().key("error");
  write_request_error(out, request_error(answer.error()));
  return out.end_object().take();
}

}  // namespace varnell_core::bridge
