#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/game_id.h"

// SessionContext: which game, car, class and track a session, lap, goal or setup belongs
// to, and what kind of session it was. Its keys ("gt7:car:24", "acc:track:spa",
// "acc:class:gt3-pro-am") are stable identifiers built from the game's own ids or names,
// so sessions group and compare whatever display names are shown. A plain value.
namespace varnell_core::context {

enum class SessionType : std::uint8_t { Practice, Qualifying, Race, TimeTrial, Unknown };

// The unit of a game's fuel values: "L", "kg" or "%" (of the tank).
enum class FuelUnit : std::uint8_t { Litres, Kilograms, Percent };

// contextOrigin values.
inline constexpr std::string_view kOriginTelemetry = "telemetry";
inline constexpr std::string_view kOriginLegacy = "legacy";
// Chosen by the user; never overwritten by later telemetry.
inline constexpr std::string_view kOriginManual = "manual";

// Fields in their JSON order. The default value is the default context: nothing known.
struct SessionContext {
  std::optional<model::GameId> gameId;
  std::optional<std::string> carKey;
  std::optional<std::string> vehicleClassKey;
  std::optional<std::string> vehicleClassName;  // as the game names it, trimmed
  std::optional<std::string> trackKey;
  SessionType sessionType = SessionType::Unknown;
  std::optional<FuelUnit> fuelUnit;
  std::string contextOrigin;  // kOrigin*, or empty for the default context

  bool operator==(const SessionContext&) const = default;
};

// "practice", "qualifying", "race", "timeTrial", "unknown".
std::string_view session_type_text(SessionType type);
// Exactly one of the five texts, else none.
std::optional<SessionType> session_type_from_text(std::string_view text);
// One of the five texts inside a typed-record reader; another value throws the kit's
// ReadError ("unknown variant ...").
SessionType read_session_type(const json::Node& node);
// The type's text as a JSON string value.
json::Value session_type_name(SessionType type);
std::string_view fuel_unit_text(FuelUnit unit);

// The context of live telemetry (origin "telemetry", no class, session type unknown).
// `car_code` <= 0 means none; `track_id` is the id track identification matched.
SessionContext telemetry_context(model::GameId game, std::int32_t car_code,
                                 std::string_view car_name, std::string_view track_name,
                                 std::optional<std::string_view> track_id);

// The context of a session stored before contexts existed, from its plain columns: the game
// by its registry short name ("GT7", "ACC"), else Gran Turismo 7 when the car name is the
// catalogue's name of the code; the default context when the game cannot be told.
SessionContext legacy_context(std::int32_t car_code, std::string_view car_name,
                              std::optional<std::string_view> game_text,
                              std::string_view track_name);

// "GT3 Pro-Am" -> "gt3-pro-am": ASCII letters lower-cased, every other character that is
// not an ASCII letter or digit replaced by one "-" (runs kept, nothing trimmed).
std::string class_slug(std::string_view class_text);
// Fills the class name and key from the game's class text; a blank text leaves the
// context without a class.
void set_vehicle_class(SessionContext& context, model::GameId game, std::string_view class_text);

// The JSON object with all eight members in order, none omitted (null where unknown).
std::string serialize_session_context(const SessionContext& context);
// The same eight members written into an enclosing object that `out` is inside of.
void session_context_fields(const SessionContext& context, json::Writer& out);
// The eight members as a value object, for answers that set their own keys beside them.
json::Value session_context_value(const SessionContext& context);

// Reads an object in which every member is optional and unknown members are ignored; a
// bad value or a member given twice fails the whole read.
Result<SessionContext, json::Error> deserialize_session_context(std::string_view text);
// The same rules inside a typed-record reader (throws the kit's ReadError).
SessionContext read_session_context(const json::Node& node);

}  // namespace varnell_core::context
