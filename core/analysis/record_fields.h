#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/json.h"

namespace varnell_core::analysis {

// The fields of one record read either from its object form (keys matched exactly, unknown
// keys skipped, a repeated key an error) or from its positional array form (values in
// declaration order, missing trailing values defaulted, surplus values an error). Fields are
// addressed by their position in `names`. Throws json::ReadError like the kit's helpers.
class RecordFields {
 public:
  RecordFields(const json::Node& node, std::span<const std::string_view> names,
               std::string_view expected)
      : node_(node), names_(names) {
    if (node.is_object()) {
      fields_.emplace(node, names, expected);
    } else if (node.is_array()) {
      if (node.items.size() > names.size())
        json::fail_at(node, "invalid length " + std::to_string(node.items.size()) + ", expected " +
                                std::string(expected) + " with " + std::to_string(names.size()) +
                                " elements");
    } else {
      json::fail_type(node, expected);
    }
  }

  // The field at `index`, or nullptr when it is missing.
  const json::Node* get(std::size_t index) const {
    if (fields_) return fields_->get(names_[index]);
    return index < node_.items.size() ? &node_.items[index] : nullptr;
  }

  // Reads the field into `out` with `read` when present; a missing field leaves `out` as it is.
  template <class T, class F>
  void read(std::size_t index, T& out, F&& read_value) const {
    if (const json::Node* n = get(index)) out = read_value(*n);
  }

 private:
  const json::Node& node_;
  std::span<const std::string_view> names_;
  std::optional<json::Fields> fields_;
};

}  // namespace varnell_core::analysis
