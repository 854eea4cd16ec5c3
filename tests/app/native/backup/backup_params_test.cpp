/*
 * Checks the four readers that turn a request's JSON params into typed structs, and the writer for
 * the way back. A reader takes an object with named fields or an array with the fields by
 * position, and gives the struct or an error text. The refusal table runs each row through its
 * reader and compares whole strings, so a change of wording fails too. The other tests cover
 * accepted forms and check that what backup_params_json writes is read back equal.
 */
#include "app/native/backup/backup_params.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_app::native::backup {
namespace {

namespace json = varnell_core::json;

// The texts passed in here are well-formed JSON, so a refusal comes from the reader and not from
// the parser.
json::Value parsed(const char* text) { return json::Value::parse(text); }

// A template because the four readers return different result types. An accepted input gives
// "(read)", which equals no expected text, so a row that is wrongly read fails visibly.
template <class R>
std::string read_error_of(const R& read) {
  return read ? std::string("(read)") : read.error();
}

// Every refusal of the four readers, one case a row: the request's params and the exact text.
TEST(BackupParams, RefusalsHaveTheirExactTexts) {
  enum class Reader { Export, Empty, Restore, Token };
  struct Case {
    // Picks the reader the switch below calls; the same params are refused in different words, as
    // `null` shows by naming the reader's own struct.
    Reader reader;
    const char* params;
    const char* error;
  };
  // An unknown key is refused when it is reached, before missing fields are looked for: with
  // `token` and `other` given, `other` is reported and not the missing `options`. Missing fields
  // go by the struct's order instead, so `{}` gives `token` although `options` sorts first. In
  // arrays the elements are read before a surplus is counted: `[1,false]` fails on the integer,
  // `[true,false]` on the length 2.
  const Case cases[] = {
      {Reader::Export, "{}", "missing field `includeRecordings`"},
      {Reader::Export, R"({"includeRecordings":true,"extra":1})",
       "unknown field `extra`, expected `includeRecordings`"},
      {Reader::Export, R"({"includeRecordings":1})",
       "invalid type: integer `1`, expected a boolean"},
      {Reader::Export, R"({"includeRecordings":-2})",
       "invalid type: integer `-2`, expected a boolean"},
      {Reader::Export, R"({"includeRecordings":1.5})",
       "invalid type: floating point `1.5`, expected a boolean"},
      {Reader::Export, R"({"includeRecordings":"x"})",
       R"(invalid type: string "x", expected a boolean)"},
      {Reader::Export, R"({"includeRecordings":null})", "invalid type: null, expected a boolean"},
      {Reader::Export, R"({"includeRecordings":[]})", "invalid type: sequence, expected a boolean"},
      {Reader::Export, R"({"includeRecordings":{}})", "invalid type: map, expected a boolean"},
      // Keys in byte order, each value checked as it comes: the boolean before `zz`.
      {Reader::Export, R"({"zz":1,"includeRecordings":"x"})",
       R"(invalid type: string "x", expected a boolean)"},
      {Reader::Export, R"({"a":1,"includeRecordings":"x"})",
       "unknown field `a`, expected `includeRecordings`"},
      {Reader::Export, "[]", "invalid length 0, expected struct ExportParams with 1 element"},
      {Reader::Export, "[true,false]", "invalid length 2, expected fewer elements in array"},
      {Reader::Export, "[1,false]", "invalid type: integer `1`, expected a boolean"},
      {Reader::Export, "null", "invalid type: null, expected struct ExportParams"},
      {Reader::Export, "true", "invalid type: boolean `true`, expected struct ExportParams"},
      {Reader::Export, "5", "invalid type: integer `5`, expected struct ExportParams"},
      {Reader::Export, "\"s\"", R"(invalid type: string "s", expected struct ExportParams)"},
      {Reader::Empty, "null", "invalid type: null, expected struct EmptyParams"},
      {Reader::Empty, "false", "invalid type: boolean `false`, expected struct EmptyParams"},
      {Reader::Empty, R"({"a":1})", "unknown field `a`, there are no fields"},
      {Reader::Empty, "[1]", "invalid length 1, expected fewer elements in array"},
      {Reader::Restore, R"({"token":"t"})", "missing field `options`"},
      {Reader::Restore, R"({"options":{}})", "missing field `token`"},
      {Reader::Restore, "{}", "missing field `token`"},
      {Reader::Restore, R"({"token":"t","options":null})",
       "invalid type: null, expected struct Options"},
      {Reader::Restore, R"({"token":"t","options":true})",
       "invalid type: boolean `true`, expected struct Options"},
      {Reader::Restore, R"({"token":5,"options":{}})",
       "invalid type: integer `5`, expected a string"},
      {Reader::Restore, R"({"token":"t","options":{"settings":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {Reader::Restore, R"({"token":"t","options":{"x":true}})",
       "unknown field `x`, expected `settings` or `dashboards`"},
      {Reader::Restore, R"({"token":"t","options":[true,true,true]})",
       "invalid length 3, expected fewer elements in array"},
      // "options" comes before "token" in byte order.
      {Reader::Restore, R"({"token":5,"options":null})",
       "invalid type: null, expected struct Options"},
      {Reader::Restore, R"({"token":"t","other":1})",
       "unknown field `other`, expected `token` or `options`"},
      {Reader::Restore, R"(["t"])",
       "invalid length 1, expected struct RestoreParams with 2 elements"},
      {Reader::Restore, "[]", "invalid length 0, expected struct RestoreParams with 2 elements"},
      {Reader::Restore, R"(["t",{},1])", "invalid length 3, expected fewer elements in array"},
      {Reader::Restore, "null", "invalid type: null, expected struct RestoreParams"},
      {Reader::Token, "{}", "missing field `token`"},
      {Reader::Token, R"({"token":5})", "invalid type: integer `5`, expected a string"},
      {Reader::Token, R"({"token":"t","b":1})", "unknown field `b`, expected `token`"},
      {Reader::Token, "[]", "invalid length 0, expected struct TokenParams with 1 element"},
      {Reader::Token, R"(["t","u"])", "invalid length 2, expected fewer elements in array"},
      {Reader::Token, "1.5", "invalid type: floating point `1.5`, expected struct TokenParams"},
  };
  for (const Case& c : cases) {
    const json::Value params = parsed(c.params);
    std::string error;
    switch (c.reader) {
      case Reader::Export: error = read_error_of(read_export_params(params)); break;
      case Reader::Empty: error = read_error_of(read_empty_params(params)); break;
      case Reader::Restore: error = read_error_of(read_backup_params(params)); break;
      case Reader::Token: error = read_error_of(read_token_params(params)); break;
    }
    // The params text is printed to tell which row failed, since the rows share this one check.
    EXPECT_EQ(error, c.error) << c.params;
  }
}

TEST(BackupParams, ObjectAndArrayFormsRead) {
  EXPECT_EQ(read_export_params(parsed(R"({"includeRecordings":true})")).value(),
            ExportParams{true});
  EXPECT_EQ(read_export_params(parsed("[false]")).value(), ExportParams{false});
  EXPECT_TRUE(read_empty_params(parsed("{}")));
  EXPECT_TRUE(read_empty_params(parsed("[]")));
  // The two option flags may be left out and are then false, unlike `token` and `options`
  // themselves.
  EXPECT_EQ(read_backup_params(parsed(R"({"token":"t","options":{}})")).value(),
            (RestoreParams{"t", Options{false, false}}));
  // By position the first option is `settings`. A short options array is filled up with false,
  // though a short outer array is refused.
  EXPECT_EQ(read_backup_params(parsed(R"(["t",[true]])")).value(),
            (RestoreParams{"t", Options{true, false}}));
  // Key order in the text does not change the result, and an empty token is accepted: the reader
  // checks its type, not its content.
  EXPECT_EQ(
      read_backup_params(parsed(R"({"options":{"dashboards":true,"settings":false},"token":""})"))
          .value(),
      (RestoreParams{"", Options{false, true}}));
  EXPECT_EQ(read_token_params(parsed(R"(["abc"])")).value(), TokenParams{"abc"});
}

TEST(BackupParams, WrittenFormsReadBackEqual) {
  // The quote in the token makes the writer escape it; written raw, it would end the JSON string
  // early and the text would not parse.
  const RestoreParams restore{"tok\"en", Options{true, false}};
  EXPECT_EQ(read_backup_params(backup_params_json(restore)).value(), restore);
  EXPECT_EQ(read_export_params(backup_params_json(ExportParams{true})).value(), ExportParams{true});
  EXPECT_EQ(read_token_params(backup_params_json(TokenParams{"x"})).value(), TokenParams{"x"});
  EXPECT_TRUE(read_empty_params(backup_params_json(EmptyParams{})));
}

}  // namespace
}  // namespace varnell_app::native::backup
