/*
 * Covers how a SessionContext is built, extended and stored as JSON. telemetry_context turns a
 * game, a car code, names and a track id into prefixed keys; legacy_context first has to work out
 * the game and then yields the same kind of keys, and set_vehicle_class adds the class afterwards.
 * A value that is not known leaves its key empty. The JSON tests fix the names, order and spelling
 * of the members, because stored text has to read back into an equal context.
 */
#include "context/session_context.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::context {
namespace {

using model::GameId;

// An empty optional is written as null, not left out, while sessionType and contextOrigin have no
// null form.
constexpr std::string_view kDefaultJson =
    R"({"gameId":null,"carKey":null,"vehicleClassKey":null,"vehicleClassName":null,)"
    R"("trackKey":null,"sessionType":"unknown","fuelUnit":null,"contextOrigin":""})";

TEST(TelemetryContext, Gt7KeysTheCarByCodeAndTheTrackByItsIdAlone) {
  const auto c = telemetry_context(GameId::Gt7, 3610, "Unknown Car \u2014 ID 3610", "Monza", "abc");
  EXPECT_EQ(c.gameId, GameId::Gt7);
  EXPECT_EQ(c.carKey, "gt7:car:3610");
  EXPECT_EQ(c.trackKey, "gt7:track:abc");
  EXPECT_EQ(c.fuelUnit, FuelUnit::Litres);
  EXPECT_EQ(c.sessionType, SessionType::Unknown);
  EXPECT_EQ(c.contextOrigin, "telemetry");
  EXPECT_EQ(c.vehicleClassKey, std::nullopt);
  EXPECT_EQ(c.vehicleClassName, std::nullopt);
  // The id text is kept as it is; a track name alone gives no key.
  EXPECT_EQ(telemetry_context(GameId::Gt7, 24, "", "", " Ab ").trackKey, "gt7:track: Ab ");
  EXPECT_EQ(telemetry_context(GameId::Gt7, 24, "", "Monza", std::nullopt).trackKey, std::nullopt);
}

TEST(TelemetryContext, OtherGamesKeyByLowerCasedTrimmedNames) {
  const auto f1 = telemetry_context(GameId::F1, 12, "Mercedes", "Silverstone", std::nullopt);
  EXPECT_EQ(f1.carKey, "f1:car:mercedes");  // F1 never keys by code
  EXPECT_EQ(f1.trackKey, "f1:track:silverstone");
  EXPECT_EQ(f1.fuelUnit, FuelUnit::Kilograms);

  // Code 0 counts as no code, so the name is used, trimmed and lower-cased. With code 812 the Fh
  // key below takes the code and ignores the name.
  const auto forza = telemetry_context(GameId::Forza, 0, "  Porsche 911 GT3 RS ", "", std::nullopt);
  EXPECT_EQ(forza.carKey, "forza:car:porsche 911 gt3 rs");
  EXPECT_EQ(forza.fuelUnit, FuelUnit::Percent);
  EXPECT_EQ(telemetry_context(GameId::Fh, 812, "x", "", std::nullopt).carKey, "fh:car:812");
  EXPECT_EQ(telemetry_context(GameId::Fh, 1, "", "", std::nullopt).fuelUnit, FuelUnit::Percent);
  // Acc ignores the code 5 and keys by name; lower-casing reaches past ASCII, from Ä to ä.
  EXPECT_EQ(telemetry_context(GameId::Acc, 5, "Nürburgring ÄÖ", "", std::nullopt).carKey,
            "acc:car:nürburgring äö");
  EXPECT_EQ(telemetry_context(GameId::Lmu, 0, "", "", std::nullopt).fuelUnit, FuelUnit::Litres);
}

TEST(TelemetryContext, PlaceholderAndBlankNamesGiveNoKey) {
  // The placeholder track name is passed over and the track id supplies the key.
  const auto acc = telemetry_context(GameId::Acc, 0, "Unknown Car", "Unknown Track", "monza");
  EXPECT_EQ(acc.carKey, std::nullopt);
  EXPECT_EQ(acc.trackKey, "acc:track:monza");
  EXPECT_EQ(telemetry_context(GameId::Acc, 0, " \t ", "", std::nullopt).carKey, std::nullopt);
  // The placeholder test sees the text before it is trimmed, so a trailing space is enough to let
  // the name through.
  EXPECT_EQ(telemetry_context(GameId::Acc, 0, "Unknown Car ", "", std::nullopt).carKey,
            "acc:car:unknown car");
  // Either placeholder disqualifies either kind of name.
  EXPECT_EQ(telemetry_context(GameId::Ac, 0, "Unknown Track", "Unknown Car", std::nullopt).carKey,
            std::nullopt);
  EXPECT_EQ(telemetry_context(GameId::Ac, 0, "", "Unknown Car", std::nullopt).trackKey,
            std::nullopt);
}

TEST(LegacyContext, GameFromItsShortNameElseGt7ByTheCatalogueName) {
  const auto acc = legacy_context(0, "Ferrari 296 GT3", "ACC", "Spa");
  EXPECT_EQ(acc.gameId, GameId::Acc);
  EXPECT_EQ(acc.carKey, "acc:car:ferrari 296 gt3");
  EXPECT_EQ(acc.trackKey, "acc:track:spa");
  EXPECT_EQ(acc.fuelUnit, FuelUnit::Litres);
  EXPECT_EQ(acc.contextOrigin, "legacy");

  // Without a game text, the code and the car name must agree with the GT7 catalogue. The track
  // gets no key, since GT7 keys tracks by id and these arguments carry a name alone.
  const auto gt7 = legacy_context(24, "180SX Type X '96", std::nullopt, "Monza");
  EXPECT_EQ(gt7.gameId, GameId::Gt7);
  EXPECT_EQ(gt7.carKey, "gt7:car:24");
  EXPECT_EQ(gt7.trackKey, std::nullopt);
  EXPECT_EQ(gt7.contextOrigin, "legacy");
  EXPECT_EQ(legacy_context(1005, "Unknown Car \u2014 ID 1005", std::nullopt, "").carKey,
            "gt7:car:1005");

  // "180SX" is just part of the catalogue name of code 24, so no game is recognised and the whole
  // context stays at its defaults, track included.
  EXPECT_EQ(legacy_context(24, "180SX", std::nullopt, "Monza"), SessionContext{});
  // Short names match exactly: "acc" is no game text, so the GT7 test decides.
  EXPECT_EQ(legacy_context(24, "180SX Type X '96", "acc", "").gameId, GameId::Gt7);
  EXPECT_EQ(legacy_context(0, "Ferrari 296 GT3", "acc", "Spa"), SessionContext{});
  EXPECT_EQ(legacy_context(0, "", "", ""), SessionContext{});
  EXPECT_EQ(legacy_context(-3, "", std::nullopt, ""), SessionContext{});
  EXPECT_EQ(legacy_context(0, "Car", "AC EVO", "").gameId, GameId::AcEvo);
}

TEST(VehicleClass, SlugReplacesEveryOtherCharacterByOneDash) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"GT3 Pro-Am", "gt3-pro-am"}, {"Gr.3", "gr-3"}, {"LMP2 (Elite)", "lmp2--elite-"},
      {"Hypercar", "hypercar"},     {"Ü GT", "--gt"}, {"N-300", "n-300"},
  };
  // Runs of dashes are not merged: in "LMP2 (Elite)" the space and the bracket make two. "Ü" takes
  // two bytes in UTF-8 but yields one dash, so the text is walked by character, not by byte.
  for (const auto& [text, slug] : cases) EXPECT_EQ(class_slug(text), slug) << text;
}

TEST(VehicleClass, SetFromTrimmedTextOrLeftOutWhenBlank) {
  auto c = telemetry_context(GameId::Acc, 0, "x", "", std::nullopt);
  set_vehicle_class(c, GameId::Acc, "  GT3 Pro-Am ");
  EXPECT_EQ(c.vehicleClassName, "GT3 Pro-Am");
  EXPECT_EQ(c.vehicleClassKey, "acc:class:gt3-pro-am");
  auto blank = telemetry_context(GameId::Gt7, 24, "", "", std::nullopt);
  set_vehicle_class(blank, GameId::Gt7, " \u3000");
  EXPECT_EQ(blank.vehicleClassName, std::nullopt);
  EXPECT_EQ(blank.vehicleClassKey, std::nullopt);
}

TEST(SessionContextJson, DefaultContextWritesAllEightMembers) {
  EXPECT_EQ(serialize_session_context(SessionContext{}), kDefaultJson);
}

TEST(SessionContextJson, FullContextRoundTrips) {
  auto c = telemetry_context(GameId::Acc, 0, "Ferrari 296 GT3", "Spa", std::nullopt);
  set_vehicle_class(c, GameId::Acc, "GT3");
  c.sessionType = SessionType::TimeTrial;
  const std::string text = serialize_session_context(c);
  EXPECT_EQ(
      text,
      R"({"gameId":"acc","carKey":"acc:car:ferrari 296 gt3","vehicleClassKey":"acc:class:gt3",)"
      R"("vehicleClassName":"GT3","trackKey":"acc:track:spa","sessionType":"timeTrial",)"
      R"("fuelUnit":"L","contextOrigin":"telemetry"})");
  auto back = deserialize_session_context(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, c);
  for (FuelUnit unit : {FuelUnit::Kilograms, FuelUnit::Percent}) {
    c.fuelUnit = unit;
    EXPECT_EQ(*deserialize_session_context(serialize_session_context(c)), c);
  }
}

TEST(SessionContextJson, FieldsGoIntoAnEnclosingRecord) {
  json::Writer out;
  out.begin_object().key("id").integer(7);
  // Writes the members without braces, so the caller must have an object open and must close it.
  session_context_fields(SessionContext{}, out);
  out.end_object();
  EXPECT_EQ(out.text(), R"({"id":7,)" + std::string(kDefaultJson.substr(1)));
}

TEST(SessionContextJson, ReadingIsLenientAboutAbsenceAndStrictAboutValues) {
  EXPECT_EQ(*deserialize_session_context("{}"), SessionContext{});
  EXPECT_EQ(*deserialize_session_context(kDefaultJson), SessionContext{});
  SessionContext gt7_only;
  gt7_only.gameId = GameId::Gt7;
  // The unknown member "notes" is skipped, and a game may also be given as an object whose single
  // key is its name, with null as the value.
  EXPECT_EQ(*deserialize_session_context(R"( {"notes":"x","gameId":{"gt7":null}} )"), gt7_only);
  // A member may be missing, but null is refused where it has no empty state. Spelling is matched
  // by case, and repeated members, trailing text and a top level that is no object fail too.
  const char* failing[] = {
      R"({"sessionType":null})",
      R"({"sessionType":"Race"})",
      R"({"gameId":"GT7"})",
      R"({"fuelUnit":"l"})",
      R"({"contextOrigin":null})",
      R"({"carKey":5})",
      R"({"carKey":"a","carKey":"b"})",
      R"({} x)",
      R"([])",
  };
  for (const char* text : failing) EXPECT_FALSE(deserialize_session_context(text).ok()) << text;
  const auto error = deserialize_session_context(R"({"sessionType":null})");
  // The column number is left open, so the test pins that a position is reported without fixing
  // its exact place.
  EXPECT_NE(json::json_error_text(error.error()).find(" at line 1 column "), std::string::npos);
}

TEST(SessionType, TextsAndJsonNames) {
  EXPECT_EQ(session_type_text(SessionType::TimeTrial), "timeTrial");
  EXPECT_EQ(session_type_from_text("qualifying"), SessionType::Qualifying);
  EXPECT_EQ(session_type_from_text("Qualifying"), std::nullopt);
  EXPECT_EQ(json::dump(session_type_name(SessionType::Practice)), R"("practice")");
}

}  // namespace
}  // namespace varnell_core::context
