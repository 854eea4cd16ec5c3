#pragma once

// The JSON kit's types by name only, for headers that take or return them by reference or
// declare functions over them; the sources that use them include json/json.h.
namespace varnell_core::json {
class Value;
struct Node;
struct NodeMember;
struct Error;
struct ReadError;
class Fields;
class Writer;
class Record;
struct RecordShape;
}  // namespace varnell_core::json
