/*
 * Turns a parsed JSON node into a command and a command back into JSON text. Parsing finds the
 * tag, looks up its index in the tag table and uses that index to pick a reader, with the track
 * commands going through their own. Writing takes the index from the variant instead, so both
 * directions depend on variants and tags standing in the same order.
 */
#include "engine/command/command.h"

#include "engine/command/command_fields.h"

namespace varnell_core::engine::command {
namespace {

using json::Node;

constexpr auto kReaders =
    fields::variant_readers<CommandBody, 0>(std::make_index_sequence<kJsonCommandCount>());

constexpr std::size_t kTrackCommandEnd = kFirstTrackCommand + kTrackCommandTypes.size();

// These checks pin the total count, both ends of the track range (21 to 27) and the last JSON
// variant. Two other variants swapped without their tags would still compile, so change both lists
// together.
static_assert(std::variant_size_v<CommandBody> == kJsonCommandCount + 7);
static_assert(std::is_same_v<std::variant_alternative_t<kFirstTrackCommand, CommandBody>,
                             std::variant_alternative_t<0, TrackCommand>>);
static_assert(std::is_same_v<std::variant_alternative_t<kTrackCommandEnd - 1, CommandBody>,
                             std::variant_alternative_t<6, TrackCommand>>);
static_assert(
    std::is_same_v<std::variant_alternative_t<kJsonCommandCount - 1, CommandBody>, MaxHeard>);

}  // namespace

namespace fields {

std::string variant_expectation(std::string_view type, std::size_t count) {
  return "variant `" + std::string(type) + "` with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

Tag find_tag(const Node& node) {
  if (node.is_array()) {
    if (node.items.empty()) json::fail_at(node, "missing field `type`");
    return {node.items.front(), true};
  }
  if (!node.is_object()) json::fail_type(node, "internally tagged enum Command");
  const Node* tag = nullptr;
  // The loop runs on after the first tag so that a second one is noticed.
  for (const auto& member : node.members) {
    if (member.key != "type") continue;
    if (tag) {
      Node at;
      at.end = member.key_end;
      json::fail_at(at, "duplicate field `type`");
    }
    tag = &member.value;
  }
  if (!tag) json::fail_at(node, "missing field `type`");
  return {*tag, false};
}

}  // namespace fields

Command parse_command(const Node& node) {
  const fields::Tag tag = fields::find_tag(node);
  const std::size_t index = json::as_enum(tag.node, kCommandTypes);
  if (index >= kFirstTrackCommand && index < kTrackCommandEnd) {
    // The track variants have their own reader, which the track library's callers share.
    auto track = read_track_command(node);
    // Each track type is also an alternative of CommandBody, so the value moves across by its
    // type, without an index.
    return std::visit([](auto&& v) { return Command{CommandBody(std::move(v))}; },
                      std::move(*track));
  }
  return Command{kReaders[index]({node, tag.array}, kCommandTypes[index])};
}

std::string_view command_type(const Command& command) {
  const std::size_t index = command.body.index();
  return index < kJsonCommandCount ? kCommandTypes[index] : std::string_view();
}

std::optional<std::string> command_json(const Command& command) {
  const std::size_t index = command.body.index();
  // Indexes 30 and up are internal variants, which have no tag to write. A variant without fields
  // gives just its tag, as in {"type":"disconnect"}.
  if (index >= kJsonCommandCount) return std::nullopt;
  json::Writer out;
  out.begin_object().key("type").string(kCommandTypes[index]);
  std::visit([&](const auto& v) { fields::write_variant(out, v); }, command.body);
  out.end_object();
  return out.take();
}

}  // namespace varnell_core::engine::command
