/*
 * Builds the identity of a driving session (game, car, class, track, fuel unit) and carries it to
 * and from JSON. telemetry_context derives the keys from live values; legacy_context first works
 * out the game and then reuses it, replacing only the origin. set_vehicle_class adds the class
 * afterwards, since neither builder fills it in. Writing goes through session_context_fields and
 * reading through read_session_context, which use the same eight field names.
 */
#include "context/session_context.h"

#include <array>

#include "cars/car_catalog.h"
#include "games/game_registry.h"
#include "json/json.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::context {
namespace {

using model::GameId;

// The position of each text is the numeric value of its SessionType, as the casts below convert
// both ways by index. Reordering either side alone would change the meaning of stored text.
constexpr std::array<std::string_view, 5> kSessionTypes = {"practice", "qualifying", "race",
                                                           "timeTrial", "unknown"};
// Indexed by FuelUnit in the same way.
constexpr std::array<std::string_view, 3> kFuelUnits = {"L", "kg", "%"};

// Must stay in step with the names written by session_context_fields and read by
// read_session_context.
constexpr std::array<std::string_view, 8> kFields = {
    "gameId",   "carKey",      "vehicleClassKey", "vehicleClassName",
    "trackKey", "sessionType", "fuelUnit",        "contextOrigin"};

// Trimmed not empty, and not a placeholder the games send for "nothing" (compared as
// given, case-sensitive).
bool usable_name(std::string_view name) {
  return !util::trim_white_space(name).empty() && name != "Unknown Car" && name != "Unknown Track";
}

// Joins the game's id text, the kind and the id with no separator of its own, so the kind brings
// its colons: ":car:" and "42" end the key in ":car:42".
std::string key(GameId game, std::string_view kind, std::string_view id) {
  std::string out(model::game_id_str(game));
  out += kind;
  out += id;
  return out;
}

// Trimmed and lowered so that " Spa " and "SPA" lead to the same key.
std::string lowered_name(std::string_view name) {
  return util::to_lower(util::trim_white_space(name));
}

FuelUnit fuel_unit_of(GameId game) {
  switch (game) {
    case GameId::F1: return FuelUnit::Kilograms;
    case GameId::Forza:
    case GameId::Fh: return FuelUnit::Percent;
    default: return FuelUnit::Litres;
  }
}

// Games whose car code is a stable catalogue id (F1's is a team number, not a car).
bool keys_cars_by_code(GameId game) {
  return game == GameId::Gt7 || game == GameId::Forza || game == GameId::Fh;
}

// An exact, case-sensitive match; text that no registry entry has gives none.
std::optional<GameId> game_of_short_name(std::string_view text) {
  for (const auto& game : games::game_registry())
    if (game.short_ == text) return game.id;
  return std::nullopt;
}

FuelUnit read_fuel_unit(const json::Node& node) {
  return static_cast<FuelUnit>(json::as_enum(node, kFuelUnits));
}

}  // namespace

SessionType read_session_type(const json::Node& node) {
  return static_cast<SessionType>(json::as_enum(node, kSessionTypes));
}

std::string_view session_type_text(SessionType type) {
  return kSessionTypes[static_cast<std::size_t>(type)];
}

// Text outside the table gives none, which differs from the text "unknown", a valid entry that
// gives SessionType::Unknown.
std::optional<SessionType> session_type_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kSessionTypes.size(); ++i)
    if (kSessionTypes[i] == text) return static_cast<SessionType>(i);
  return std::nullopt;
}

json::Value session_type_name(SessionType type) {
  return json::Value(std::string(session_type_text(type)));
}

std::string_view fuel_unit_text(FuelUnit unit) {
  return kFuelUnits[static_cast<std::size_t>(unit)];
}

SessionContext telemetry_context(GameId game, std::int32_t car_code, std::string_view car_name,
                                 std::string_view track_name,
                                 std::optional<std::string_view> track_id) {
  SessionContext context;
  context.gameId = game;
  // A code of 0 or less falls back to the name even for these games. With code 42 the key ends in
  // ":car:42"; with code 0 it ends in the lowered name, and if that is unusable too, carKey stays
  // unset.
  if (keys_cars_by_code(game) && car_code > 0)
    context.carKey = key(game, ":car:", std::to_string(car_code));
  else if (usable_name(car_name))
    context.carKey = key(game, ":car:", lowered_name(car_name));

  // Gran Turismo 7 names its tracks only through identification, never by a name.
  if (game != GameId::Gt7 && usable_name(track_name))
    context.trackKey = key(game, ":track:", lowered_name(track_name));
  else if (track_id)
    context.trackKey = key(game, ":track:", *track_id);

  context.fuelUnit = fuel_unit_of(game);
  context.contextOrigin = kOriginTelemetry;
  return context;
}

SessionContext legacy_context(std::int32_t car_code, std::string_view car_name,
                              std::optional<std::string_view> game_text,
                              std::string_view track_name) {
  std::optional<GameId> game;
  if (game_text) game = game_of_short_name(*game_text);
  // With the game text absent or not recognised, the car can still identify the game: the code
  // must be positive and the name must equal the catalogue's name for that code. Checking both
  // matters because another game may use the same number for a different car.
  if (!game && car_code > 0 && !car_name.empty() && car_name == cars::gt7_car_name(car_code))
    game = GameId::Gt7;
  // No game means no keys can be formed, so the default context is returned without the legacy
  // origin.
  if (!game) return SessionContext{};
  // No track id is passed, so a Gran Turismo 7 context from here has no trackKey.
  SessionContext context = telemetry_context(*game, car_code, car_name, track_name, std::nullopt);
  context.contextOrigin = kOriginLegacy;
  return context;
}

std::string class_slug(std::string_view class_text) {
  std::string slug;
  slug.reserve(class_text.size());
  // Works on code points, so an accented letter becomes one dash, not one per byte. Dashes are not
  // merged or trimmed: "LM GT3+" gives "lm-gt3-".
  for (char32_t c : util::decode_utf8(class_text)) {
    if (c >= 'A' && c <= 'Z')
      slug.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      slug.push_back(static_cast<char>(c));
    else
      slug.push_back('-');
  }
  return slug;
}

void set_vehicle_class(SessionContext& context, GameId game, std::string_view class_text) {
  const std::string_view trimmed = util::trim_white_space(class_text);
  // Blank text leaves the context untouched, including a class set earlier.
  if (trimmed.empty()) return;
  context.vehicleClassName = std::string(trimmed);
  // The game comes from the argument, not from context.gameId, so the caller has to keep the two
  // in agreement.
  context.vehicleClassKey = key(game, ":class:", class_slug(trimmed));
}

json::Value session_context_value(const SessionContext& context) {
  // Goes through the written text, so the field list exists only once, in session_context_fields.
  return json::parse_written(serialize_session_context(context));
}

// Writes the fields without the enclosing braces, so a caller can place them among others in an
// object it has already begun.
void session_context_fields(const SessionContext& context, json::Writer& out) {
  out.key("gameId").optional(
      context.gameId, [](json::Writer& w, GameId game) { w.string(model::game_id_str(game)); });
  out.key("carKey").optional(context.carKey, &json::Writer::string);
  out.key("vehicleClassKey").optional(context.vehicleClassKey, &json::Writer::string);
  out.key("vehicleClassName").optional(context.vehicleClassName, &json::Writer::string);
  out.key("trackKey").optional(context.trackKey, &json::Writer::string);
  out.key("sessionType").string(session_type_text(context.sessionType));
  out.key("fuelUnit").optional(context.fuelUnit, [](json::Writer& w, FuelUnit unit) {
    w.string(fuel_unit_text(unit));
  });
  out.key("contextOrigin").string(context.contextOrigin);
}

std::string serialize_session_context(const SessionContext& context) {
  json::Writer out;
  out.begin_object();
  session_context_fields(context, out);
  out.end_object();
  return out.take();
}

SessionContext read_session_context(const json::Node& node) {
  const json::Fields fields(node, kFields, "struct SessionContext");
  SessionContext context;
  context.gameId = fields.optional("gameId", model::read_game_id);
  context.carKey = fields.optional("carKey", json::as_string);
  context.vehicleClassKey = fields.optional("vehicleClassKey", json::as_string);
  context.vehicleClassName = fields.optional("vehicleClassName", json::as_string);
  context.trackKey = fields.optional("trackKey", json::as_string);
  // The fallbacks are Unknown here and an empty string for contextOrigin; the other fields are
  // optional and can stay unset.
  context.sessionType = fields.or_default("sessionType", read_session_type, SessionType::Unknown);
  context.fuelUnit = fields.optional("fuelUnit", read_fuel_unit);
  context.contextOrigin = fields.or_default("contextOrigin", json::as_string, std::string());
  return context;
}

Result<SessionContext, json::Error> deserialize_session_context(std::string_view text) {
  return json::read_text(text, read_session_context);
}

}  // namespace varnell_core::context
