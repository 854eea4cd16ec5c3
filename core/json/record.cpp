#include "json/record.h"

#include <string>

namespace varnell_core::json {

Record::Record(const Node& node, const RecordShape& shape) : node_(node), shape_(shape) {
  const std::size_t count = shape.names.size();
  if (node.is_object()) {
    const Fields fields(node, shape.names, shape.expected, shape.unknown);
    for (std::size_t i = 0; i < count; ++i) present_[i] = fields.at(i);
    return;
  }
  if (!node.is_array()) fail_type(node, shape.expected);
  const std::size_t given = node.items.size();
  if (given < count && shape.array_length == ArrayLength::Exact)
    fail_at(node, invalid_length_message(given, shape.expected, count));
  if (given > count && shape.array_length == ArrayLength::AtMost)
    fail_at(node, invalid_length_message(given, shape.expected, count));
  if (given > count) {
    // A value tree has no text to point into.
    if (node.end == 0) fail_at(node, fewer_elements_message(given));
    // Placed just past the last value the record takes, where the next one begins.
    Node at;
    at.end = node.items[count - 1].end + 1;
    fail_at(at, "trailing characters");
  }
  for (std::size_t i = 0; i < given; ++i) present_[i] = &node.items[i];
}

void Record::require(std::initializer_list<std::size_t> indices) const {
  for (std::size_t i : indices)
    if (!present_[i]) fail_at(node_, "missing field `" + std::string(shape_.names[i]) + "`");
}

}  // namespace varnell_core::json
