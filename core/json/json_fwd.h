#pragma once

// The JSON kit's types by name only, for headers that take or return them by reference or
// declare functions over them; the sources that use them include json/json.h. The error
// type is whole: results that carry it are returned by value from many headers.
#include <cstddef>
#include <string>

namespace varnell_core::json {

// A read or write error. `line` is 0 when the error has no position (values read
// from an already parsed tree).
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
};

class Value;
struct Node;
struct NodeMember;
struct ReadError;
class Fields;
class Writer;
class Record;
struct RecordShape;
}  // namespace varnell_core::json
