/*
 * Turns the static catalogue tables into JSON documents, leaving all storage to the tables and
 * copying the text into the result. The list builders walk their table once, in table order, and
 * append one object for each entry. Both kinds of entry get their first four keys from the same
 * template, then add their own. Enum-typed fields pass through the text functions of the channel
 * catalogue, so their spelling is decided there and not here.
 */
#include "normalized/catalogue_json.h"

#include <span>
#include <string>
#include <string_view>

#include "json/json.h"
#include "json/optional.h"
#include "normalized/unavailable_values.h"

namespace varnell_core::normalized {
namespace {

json::Value text(std::string_view s) { return std::string(s); }

json::Value texts(std::span<const std::string_view> list) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json::Value out = json::Value::array();
  for (std::string_view s : list) out.push_back(text(s));
  return out;
}

// Both kinds of catalogue entry begin with the same four keys.
template <class Entry>
json::Value entry_head(const Entry& entry) {
  json::Value out = json::Value::object();
  out["id"] = text(entry.id);
  out["label"] = text(entry.label);
  out["labelPt"] = text(entry.labelPt);
  out["category"] = text(entry.category);
  return out;
}

}  // namespace

json::Value channel_def_json(const ChannelDef& def) {
  json::Value out = entry_head(def);
  out["unit"] = text(def.unit);
  out["provenance"] = text(provenance_text(def.provenance));
  out["requires"] = text(requires_text(def.requires_));
  out["kind"] = text(kind_text(def.kind));
  out["verification"] = text(verification_text(def.verification));
  out["description"] = text(def.description);
  // An absent formula becomes null, which keeps it distinct from an empty string and keeps the key
  // present in each object.
  out["formula"] = def.formula ? text(*def.formula) : json::Value(nullptr);
  out["enumLabels"] = texts(def.enumLabels);
  out["min"] = json::optional_number(def.min);
  out["max"] = json::optional_number(def.max);
  out["smoothable"] = def.smoothable;
  return out;
}

json::Value channel_catalogue_json() {
  json::Value out = json::Value::array();
  for (const ChannelDef& def : channel_catalogue()) out.push_back(channel_def_json(def));
  return out;
}

json::Value unavailable_values_json() {
  json::Value out = json::Value::array();
  for (const UnavailableValue& value : gt7_unavailable_values()) {
    json::Value entry = entry_head(value);
    entry["keywords"] = texts(value.keywords);
    // This list spells its provenance through the same function as the channel list, so the two
    // cannot drift apart.
    entry["provenance"] = text(provenance_text(ChannelProvenance::Unavailable));
    entry["reason"] = text(value.reason);
    entry["reasonPt"] = text(value.reasonPt);
    out.push_back(std::move(entry));
  }
  return out;
}

json::Value registry_request_answer() {
  json::Value out = json::Value::object();
  // The array is wrapped in an object, so further keys can be added beside it without changing the
  // shape of the list.
  out["channels"] = channel_catalogue_json();
  return out;
}

}  // namespace varnell_core::normalized
