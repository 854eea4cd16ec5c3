/*
 * Gives a connection an SQL function that lower-cases text through util::to_lower. Registration
 * hands SQLite the callback, which SQLite calls with one argument while a statement runs and which
 * answers through the context.
 */
#include "storage/db/unicode_lower.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "util/unicode.h"

namespace varnell_core::storage::db {

namespace {

bool is_ascii(std::string_view text) {
  // The cast matters where char is signed: byte 0xC3 would be -61 and pass as ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void unicode_lower(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text must be asked for before its size: this call may convert the value to UTF-8, and the
  // byte count is then that of the converted text.
  const auto* bytes = sqlite3_value_text(argv[0]);
  const int size = sqlite3_value_bytes(argv[0]);
  if (bytes == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  std::string lowered;
  if (is_ascii(text)) {
    // The searched columns are mostly ASCII: the same result as the full mapping, without
    // a round trip through UTF-16.
    lowered.assign(text);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  } else {
    lowered = util::to_lower(text);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since lowered is gone on return.
  sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

DbStatus register_unicode_lower(Connection& db) {
  const std::string name(kLowerFunction);
  const int rc = sqlite3_create_function_v2(db.handle(), name.c_str(), 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                            nullptr, unicode_lower, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return db_ok();
  DbError error;
  // The low byte is the primary code: 2067 gives 19.
  error.code = rc & 0xff;
  error.extended_code = rc;
  error.message = sqlite3_errstr(rc);
  return fail(std::move(error));
}

}  // namespace varnell_core::storage::db
