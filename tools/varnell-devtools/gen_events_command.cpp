// varnell-devtools gen-events [OUT-FILE | --check FILE]
//
// Writes the web interface's event contract, web/generated/events.ts: the TypeScript type of
// every event payload the engine and the shell send, the envelope's version, the request error
// codes, the request table's method names, and the same forms as data for the page's payload check.
// It is rendered from the C++ tables beside the writers (core/engine/events/event_shapes.cpp,
// app/events/shell_event_shapes.cpp, core/bridge/error_code.h). To OUT-FILE when given, else
// to stdout; --check FILE exits 1 when FILE is not what it would write, naming the command
// that regenerates it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/events/shell_event_shapes.h"
#include "app/native/dispatch/request_table.h"
#include "bridge/error_code.h"
#include "commands.h"
#include "engine/events/event_shapes.h"
#include "json/json.h"
#include "json/value_shape.h"

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;

// This text goes into the generated header, so changing it makes the existing events.ts fail
// --check until it is regenerated.
constexpr std::string_view kRegenerate = "varnell-devtools gen-events web/generated/events.ts";

// Both books as one: names do not repeat between them.
struct Forms {
  std::vector<json::ObjectShape> objects;
  std::vector<json::EnumShape> enums;
  std::vector<json::UnionShape> unions;
  std::vector<json::EventShape> events;
};

// The engine's forms come before the shell's, and the output follows this order. Swapping the
// books would change the generated text, though not its meaning.
Forms all_forms() {
  Forms f;
  for (const json::ShapeBook* book : {&varnell_core::engine::events::engine_event_shapes(),
                                      &varnell_app::events::shell_event_shapes()}) {
    f.objects.insert(f.objects.end(), book->objects.begin(), book->objects.end());
    f.enums.insert(f.enums.end(), book->enums.begin(), book->enums.end());
    f.unions.insert(f.unions.end(), book->unions.begin(), book->unions.end());
    f.events.insert(f.events.end(), book->events.begin(), book->events.end());
  }
  return f;
}

// A JSON string, with its quotes and escapes, is also a valid TypeScript string literal.
std::string quoted(std::string_view text) { return json::Value(std::string(text)).dump(); }

// A property name as TypeScript writes it: bare when it is an identifier.
std::string property(std::string_view key) {
  // A digit may not come first: "lap2" stays bare, while "2lap", "lap-time" and the empty key are
  // quoted.
  const auto word = [](char c, bool first) {
    return c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
  };
  bool bare = !key.empty();
  for (std::size_t i = 0; i < key.size() && bare; ++i) bare = word(key[i], i == 0);
  return bare ? std::string(key) : quoted(key);
}

// Float and Point are aliases that write_types declares at the top of its output, so the names
// must stay the same in both places. A Named type leaves the switch and gives its own name.
std::string base_type(const json::ShapeType& t) {
  switch (t.base) {
    case json::ShapeBase::Integer: return "number";
    case json::ShapeBase::Float: return "Float";
    case json::ShapeBase::String: return "string";
    case json::ShapeBase::Boolean: return "boolean";
    case json::ShapeBase::NumberPair: return "Point";
    case json::ShapeBase::TextMap: return "Record<string, string>";
    case json::ShapeBase::Unknown: return "unknown";
    case json::ShapeBase::Named: break;
  }
  return std::string(t.name);
}

// Float already holds null, and unknown holds everything.
bool holds_null(const json::ShapeType& t) {
  return t.base == json::ShapeBase::Float || t.base == json::ShapeBase::Unknown;
}

// Builds the type from the inside out: base, nullable items, list, nullable whole. An Integer list
// with both null flags becomes "(number | null)[] | null"; a Float with the null flag stays
// "Float".
std::string ts_type(const json::ShapeType& t) {
  std::string text = base_type(t);
  // The brackets are needed because "number | null[]" would mean a number or a list of nulls.
  if (t.array) text = (t.item_null && !holds_null(t) ? "(" + text + " | null)" : text) + "[]";
  // A list of Float still needs its own null: the null inside Float covers the items, not the
  // list.
  if (t.null && (t.array || !holds_null(t))) text += " | null";
  return text;
}

// These texts must match the FormBase union that write_forms prints, or the generated file would
// not type-check.
std::string_view base_name(json::ShapeBase base) {
  switch (base) {
    case json::ShapeBase::Integer: return "integer";
    case json::ShapeBase::Float: return "float";
    case json::ShapeBase::String: return "string";
    case json::ShapeBase::Boolean: return "boolean";
    case json::ShapeBase::NumberPair: return "point";
    case json::ShapeBase::TextMap: return "textMap";
    case json::ShapeBase::Unknown: return "unknown";
    case json::ShapeBase::Named: break;
  }
  return "named";
}

// Flags are written only when set, so a missing one reads as false. Unlike ts_type, this keeps the
// null flag on a Float or Unknown too. A list of whole numbers becomes { base: "integer", list:
// true }.
std::string form_type(const json::ShapeType& t) {
  std::string text = "{ base: " + quoted(base_name(t.base));
  if (t.base == json::ShapeBase::Named) text += ", name: " + quoted(t.name);
  if (t.array) text += ", list: true";
  if (t.item_null) text += ", itemNull: true";
  if (t.null) text += ", null: true";
  return text + " }";
}

// The note must be a single line, since a line break inside it would put the rest outside the
// TypeScript comment.
void comment(std::ostringstream& out, std::string_view note) {
  if (!note.empty()) out << "// " << note << "\n";
}

// The union whose members include `object`, if any.
const json::UnionShape* union_of(const Forms& f, std::string_view object) {
  for (const json::UnionShape& u : f.unions)
    for (std::string_view m : u.members)
      if (m == object) return &u;
  return nullptr;
}

void write_types(std::ostringstream& out, const Forms& f) {
  out << "// A number, or null where the value was not finite.\n"
         "export type Float = number | null;\n"
         "// A point of a track line: x and z in m.\n"
         "export type Point = [Float, Float];\n\n";
  for (const json::EnumShape& e : f.enums) {
    out << "export type " << e.name << " =";
    for (std::size_t i = 0; i < e.texts.size(); ++i) out << (i ? " | " : " ") << quoted(e.texts[i]);
    out << ";\n";
  }
  for (const json::ObjectShape& o : f.objects) {
    out << "\n";
    comment(out, o.note);
    // An object with a tag that belongs to a union gets that tag as the literal type of the
    // union's tag field, in place of the field's own type. TypeScript can then tell the members of
    // the union apart by that field.
    const json::UnionShape* owner = o.tag.empty() ? nullptr : union_of(f, o.name);
    out << "export interface " << o.name << " {\n";
    for (const json::ShapeField& field : o.fields) {
      const bool tag = owner && field.key == owner->tag_key;
      // "?" marks a key that may be missing, which is separate from a key that is present with
      // null: "lap?: number" against "lap: number | null".
      out << "  " << property(field.key) << (field.may_be_absent ? "?: " : ": ")
          << (tag ? quoted(o.tag) : ts_type(field.type)) << ";\n";
    }
    out << "}\n";
  }
  for (const json::UnionShape& u : f.unions) {
    out << "\nexport type " << u.name << " =";
    for (std::string_view m : u.members) out << "\n  | " << m;
    out << ";\n";
  }
  out << "\n// Every event's payload by its kind `t`.\nexport interface EventPayloads {\n";
  for (const json::EventShape& e : f.events) {
    if (!e.note.empty()) out << "  // " << e.note << "\n";
    out << "  " << property(e.kind) << ": " << ts_type(e.payload) << ";\n";
  }
  // The mapped type pairs each kind with its own payload. With kinds a and b it becomes { t: "a";
  // d: A } | { t: "b"; d: B }, so checking t also settles the type of d.
  out << "}\n\nexport type EventKind = keyof EventPayloads;\n"
         "export type Event = { [K in EventKind]: { t: K; d: EventPayloads[K] } }[EventKind];\n";
}

void write_error_codes(std::ostringstream& out) {
  out << "\n// The code of a failed request's {code, message}.\nexport const kErrorCodes = [";
  for (std::size_t i = 0; i < varnell_core::bridge::kErrorCodeTexts.size(); ++i)
    out << (i ? ", " : "") << quoted(varnell_core::bridge::kErrorCodeTexts[i]);
  // "as const" keeps the texts as literal types; without it ErrorCode would be plain string.
  out << "] as const;\nexport type ErrorCode = (typeof kErrorCodes)[number];\n";
}

// The request table's names, so that the tests' stand-in bridge refuses a name the program
// does not answer as the program does.
void write_request_methods(std::ostringstream& out) {
  out << "\n// Every request method the program answers, by name length and then byte order.\n"
         "export const kRequestMethods: readonly string[] = [";
  // The rows are printed in the table's own order and not sorted here, so the order promised in
  // the generated comment rests on the table.
  const auto rows = varnell_app::native::dispatch::all_requests();
  for (std::size_t i = 0; i < rows.size(); ++i)
    out << (i % 6 == 0 ? "\n  " : " ") << quoted(rows[i].name) << ",";
  out << "\n];\n";
}

// Interfaces are gone once TypeScript is compiled, so a check at run time needs the forms as
// values. Typing events as a Record over EventKind makes the type checker demand an entry for each
// kind in EventPayloads.
void write_forms(std::ostringstream& out, const Forms& f) {
  out << "\n// The same forms as data, for the page's payload check (src/host/event_check.ts).\n"
         "export type FormBase = \"integer\" | \"float\" | \"string\" | \"boolean\" | \"point\" | "
         "\"textMap\" | \"unknown\" | \"named\";\n"
         "export interface FormType {\n  base: FormBase;\n  name?: string;\n  list?: boolean;\n"
         "  itemNull?: boolean;\n  null?: boolean;\n}\n"
         "export interface FormField {\n  key: string;\n  type: FormType;\n  mayBeAbsent?: "
         "boolean;\n}\n"
         "export interface EventForms {\n"
         "  objects: Readonly<Record<string, { fields: readonly FormField[]; tag?: string }>>;\n"
         "  enums: Readonly<Record<string, readonly string[]>>;\n"
         "  unions: Readonly<Record<string, { tagKey: string; members: readonly string[] }>>;\n"
         "  events: Readonly<Record<EventKind, FormType>>;\n}\n\n"
         "export const kEventForms: EventForms = {\n  objects: {\n";
  for (const json::ObjectShape& o : f.objects) {
    // Object, enum and union names are written bare because write_types also uses them as type
    // names, so they have to be identifiers. Event kinds go through property() instead.
    out << "    " << o.name << ": {\n";
    // The tag is written here whenever the object has one, while write_types uses it only for a
    // member of a union.
    if (!o.tag.empty()) out << "      tag: " << quoted(o.tag) << ",\n";
    out << "      fields: [\n";
    for (const json::ShapeField& field : o.fields) {
      out << "        { key: " << quoted(field.key) << ", type: " << form_type(field.type);
      if (field.may_be_absent) out << ", mayBeAbsent: true";
      out << " },\n";
    }
    out << "      ],\n    },\n";
  }
  out << "  },\n  enums: {\n";
  for (const json::EnumShape& e : f.enums) {
    out << "    " << e.name << ": [";
    for (std::size_t i = 0; i < e.texts.size(); ++i) out << (i ? ", " : "") << quoted(e.texts[i]);
    out << "],\n";
  }
  out << "  },\n  unions: {\n";
  for (const json::UnionShape& u : f.unions) {
    out << "    " << u.name << ": { tagKey: " << quoted(u.tag_key) << ", members: [";
    for (std::size_t i = 0; i < u.members.size(); ++i)
      out << (i ? ", " : "") << quoted(u.members[i]);
    out << "] },\n";
  }
  out << "  },\n  events: {\n";
  for (const json::EventShape& e : f.events)
    out << "    " << property(e.kind) << ": " << form_type(e.payload) << ",\n";
  out << "  },\n};\n";
}

// The text comes only from tables and constants, with no time or path of the run in it. The same
// tables therefore give the same bytes, which the comparison in --check depends on.
std::string events_text() {
  const Forms f = all_forms();
  std::ostringstream out;
  out << "// Generated by varnell-devtools gen-events from the event forms beside their C++\n"
         "// writers (core/engine/events/event_shapes.cpp, app/events/shell_event_shapes.cpp) and\n"
         "// the request error codes (core/bridge/error_code.h) and the request table's names. Do "
         "not\n"
         "// edit; regenerate with\n"
         "//   "
      << kRegenerate
      << "\n\n// The version of the envelope {t, d}.\nexport const kEnvelopeVersion = "
      << varnell_core::engine::events::kEventEnvelopeVersion << ";\n\n";
  write_types(out, f);
  write_error_codes(out);
  write_request_methods(out);
  write_forms(out, f);
  return out.str();
}

std::string read_all(const std::string& path, bool& ok) {
  // Binary mode keeps line ends as they are on disk, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that could not be opened leaves the stream failed without end of file, so ok is false.
  // An empty file reads as ok with an empty text.
  ok = static_cast<bool>(in) || in.eof();
  return text.str();
}

}  // namespace

int run_gen_events(Args args) {
  const std::string_view usage = "usage: varnell-devtools gen-events [OUT-FILE | --check FILE]\n";
  // Two arguments are accepted only with --check first, and --check alone is refused, so it cannot
  // be taken for the name of the output file.
  if (args.size() > 2 || (args.size() == 2 && std::string_view(args[0]) != "--check") ||
      (args.size() == 1 && std::string_view(args[0]) == "--check")) {
    std::fputs(std::string(usage).c_str(), stderr);
    return 2;
  }
  const std::string text = events_text();
  if (args.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (args.size() == 2) {
    bool ok = false;
    const std::string committed = read_all(args[1], ok);
    // A file that cannot be read ends in the same message and exit code as one that differs.
    if (ok && committed == text) return 0;
    std::fprintf(stderr, "%s is stale: regenerate it with varnell-devtools gen-events %s\n",
                 args[1], args[1]);
    return 1;
  }
  // The file is opened only once its text is made, so that a failure leaves it as it was.
  std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing comes before the test because buffered text may not reach the disk until then, and a
  // failure to write it shows in the stream's state only afterwards.
  out.close();
  if (!out) {
    std::fprintf(stderr, "error: cannot write %s\n", args[0]);
    return 1;
  }
  return 0;
}

}  // namespace varnell_devtools
