/*
 * Converts the settings record between JSON and the struct, and single texts into enumeration
 * values. The object and the array form both end in `read_field`, which works by field number: the
 * object form looks the number up from the key, the array form uses the element's index. Record
 * reading reports errors by throwing, while the `_from_str` and `_from_bytes` readers return a
 * `Result`. A new field has to be added to the struct, the key list, the switch and the write form
 * alike.
 */
#include "model/engine_settings.h"

#include <algorithm>
#include <bitset>

#include "json/json.h"
#include "json/record_form.h"

namespace varnell_core::model {
namespace {

using json::Node;

constexpr std::string_view kExpected = "struct EngineSettings";

// The position found is later cast to the enumerator, so each text array must keep the order of
// its enumeration: "medium" is at 2, which is `GSmoothing::Medium`.
template <std::size_t N>
Result<std::size_t> text_index(std::string_view text,
                               const std::array<std::string_view, N>& names) {
  const auto it = std::find(names.begin(), names.end(), text);
  if (it == names.end()) return fail(json::unknown_variant_message(text, names));
  return static_cast<std::size_t>(it - names.begin());
}

// Only a view: nothing is copied, so the bytes must outlive the result.
std::string_view bytes_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One key's value by the rule of its field. Integers are accepted for the floats; the two
// counts take only non-negative integers; nothing takes null.
void read_field(EngineSettings& s, std::size_t field, const Node& value) {
  // The case numbers are positions in `kEngineSettingsKeys`; moving a key there without its case
  // would store the value in another field.
  switch (field) {
    case 0: s.slipDeadZoneMs = json::as_f64(value); break;
    case 1: s.wheelspinThreshold = json::as_f64(value); break;
    case 2: s.lockupThreshold = json::as_f64(value); break;
    case 3: s.fuelWindow = json::as_u64(value); break;
    case 4: s.excludeInvalidLaps = json::as_bool(value); break;
    case 5: s.gSmoothing = static_cast<GSmoothing>(json::as_enum(value, kGSmoothingTexts)); break;
    case 6: s.referenceMode = deserialize_reference_mode(value); break;
    // The assignment replaces the two default boundaries; it does not add to them.
    case 7: s.defaultSectors = json::as_array(value, json::as_f64); break;
    case 8: s.heartbeatIntervalMs = json::as_u64(value); break;
    case 9: s.autoReconnect = json::as_bool(value); break;
    case 10: s.engineerEnabled = json::as_bool(value); break;
    case 11:
      s.engineerLevel = static_cast<EngineerLevel>(json::as_enum(value, kEngineerLevelTexts));
      break;
    default: break;  // an unknown key: skipped with its value
  }
}

}  // namespace

std::size_t engine_settings_field(std::string_view key) {
  // For an unknown key `find` returns the end, whose distance from the beginning is 12, the field
  // count.
  const auto it = std::find(kEngineSettingsKeys.begin(), kEngineSettingsKeys.end(), key);
  return static_cast<std::size_t>(it - kEngineSettingsKeys.begin());
}

std::size_t engine_settings_field_bytes(std::span<const std::uint8_t> key) {
  return engine_settings_field(bytes_text(key));
}

EngineSettings deserialize_engine_settings(const Node& node) {
  // Starting from the defaults is applying them after reading: a key that is not given
  // keeps its default, and reading never looks at another key's value.
  EngineSettings s;
  if (node.is_object()) {
    std::bitset<kEngineSettingsFieldCount> seen;
    for (const auto& member : node.members) {
      const std::size_t field = engine_settings_field(member.key);
      // Must come before `seen` is used, as the bitset has no bit 12. It also means that a
      // repeated unknown key is no error.
      if (field == kEngineSettingsFieldCount) continue;
      if (seen[field]) {
        // Carries only the end of the repeated key as the error position. The error is raised
        // before the second value is read, so a bad value there still gives the duplicate message.
        Node at;
        at.end = member.key_end;
        json::fail_at(at, "duplicate field `" + member.key + "`");
      }
      seen[field] = true;
      read_field(s, field, member.value);
    }
    return s;
  }
  if (!node.is_array()) json::fail_type(node, kExpected);
  if (node.items.size() > kEngineSettingsFieldCount)
    json::fail_at(node, "invalid length " + std::to_string(node.items.size()) + ", expected " +
                            std::string(kExpected) + " with at most " +
                            std::to_string(kEngineSettingsFieldCount) + " elements");
  // With three elements only the slip dead zone and the two thresholds are set, and `fuelWindow`
  // keeps its default of 3.
  for (std::size_t i = 0; i < node.items.size(); ++i) read_field(s, i, node.items[i]);
  return s;
}

ReferenceMode deserialize_reference_mode(const Node& node) {
  return static_cast<ReferenceMode>(json::as_enum(node, kReferenceModeTexts));
}

Result<ReferenceMode> reference_mode_from_str(std::string_view text) {
  // On an unknown text the macro returns the error from here; otherwise "previous" gives index 1,
  // `ReferenceMode::Previous`.
  VARNELL_ASSIGN_OR_RETURN(auto index, text_index(text, kReferenceModeTexts));
  return static_cast<ReferenceMode>(index);
}

Result<GSmoothing> g_smoothing_from_str(std::string_view text) {
  VARNELL_ASSIGN_OR_RETURN(auto index, text_index(text, kGSmoothingTexts));
  return static_cast<GSmoothing>(index);
}

Result<GSmoothing> g_smoothing_from_bytes(std::span<const std::uint8_t> text) {
  return g_smoothing_from_str(bytes_text(text));
}

namespace {
// The key names are written out again here, apart from `kEngineSettingsKeys`, so a renamed or
// moved key has to be changed in both places for written settings to be read back.
constexpr json::WriteForm kEngineSettingsForm{
    json::put("slipDeadZoneMs", &EngineSettings::slipDeadZoneMs),
    json::put("wheelspinThreshold", &EngineSettings::wheelspinThreshold),
    json::put("lockupThreshold", &EngineSettings::lockupThreshold),
    json::put("fuelWindow", &EngineSettings::fuelWindow),
    json::put("excludeInvalidLaps", &EngineSettings::excludeInvalidLaps),
    json::put("gSmoothing", &EngineSettings::gSmoothing, json::text_of(g_smoothing_text)),
    json::put("referenceMode", &EngineSettings::referenceMode, json::text_of(reference_mode_text)),
    json::put("defaultSectors", &EngineSettings::defaultSectors),
    json::put("heartbeatIntervalMs", &EngineSettings::heartbeatIntervalMs),
    json::put("autoReconnect", &EngineSettings::autoReconnect),
    json::put("engineerEnabled", &EngineSettings::engineerEnabled),
    json::put("engineerLevel", &EngineSettings::engineerLevel, json::text_of(engineer_level_text))};
}  // namespace

void write_engine_settings(json::Writer& out, const EngineSettings& s) {
  kEngineSettingsForm.write(out, s);
}

std::string engine_settings_json(const EngineSettings& settings) {
  return json::written_text(settings, write_engine_settings);
}

}  // namespace varnell_core::model
