/*
 * Checks the car data from the embedded JSON up to the names shown for a car code, and the
 * guessing of a maker from a free car name. The embedded text is parsed into an ordered map, and a
 * CarCatalog starts from that map and lays one override file over it. The first valid override is
 * published and stays for the life of the catalogue; missing and invalid files leave it open for a
 * later one. The override tests read the outcome from look-ups, from the count and from the
 * captured log.
 */
#include "cars/car_catalog.h"

#include <gtest/gtest.h>

#include "cars/car_table.h"
#include "log/log.h"
#include "support/paths.h"

namespace varnell_core::cars {
namespace {

using varnell_test::TempDir;
using varnell_test::write_file;

constexpr std::string_view kTarget = "varnell_core::cars";
constexpr std::size_t kBuiltInCars = 533;  // the public list: codes 24 to 3567

// The comparison is byte for byte, so a change to the JSON file fails here until the embedded copy
// follows it.
TEST(CarTable, EmbeddedTableIsTheCommittedJson) {
  EXPECT_EQ(embedded_car_table(),
            varnell_test::read_file(varnell_test::source_dir() / "data/cars/gt7-cars.json"));
  // Guards the comparison above, which would also hold if both texts were empty.
  EXPECT_TRUE(embedded_car_table().starts_with(
      R"({"24":{"name":"180SX Type X '96","maker":"Nissan"},"31":{"name":"Camaro Z28 '69","maker":"Chevrolet"},)"));
}

TEST(CarTable, BuiltInMapHoldsThePublicList) {
  const CarMap& cars = built_in_cars();
  ASSERT_EQ(cars.size(), kBuiltInCars);
  // The map is ordered by code, so its first and last entries are the lowest and highest codes.
  EXPECT_EQ(cars.begin()->first, 24);
  EXPECT_EQ(cars.rbegin()->first, 3567);
  EXPECT_EQ(cars.at(31), (CarInfo{"Camaro Z28 '69", "Chevrolet"}));
  // The accented letter shows that UTF-8 names come through the parser unharmed.
  EXPECT_EQ(cars.at(36), (CarInfo{"Chevelle SS 454 Sport Coupé '70", "Chevrolet"}));
}

TEST(CarCatalogue, ProcessWideReadersAnswerFromTheBuiltInTable) {
  EXPECT_EQ(lookup_car(24), (CarInfo{"180SX Type X '96", "Nissan"}));
  EXPECT_EQ(lookup_car(1005), std::nullopt);
  EXPECT_EQ(car_count(), kBuiltInCars);
  // A known code gives the name, an unknown positive code a placeholder that contains the code,
  // and zero or a negative code an empty text.
  EXPECT_EQ(gt7_car_name(24), "180SX Type X '96");
  EXPECT_EQ(gt7_car_name(1005), "Unknown Car \u2014 ID 1005");
  EXPECT_EQ(gt7_car_name(3610), "Unknown Car \u2014 ID 3610");  // beyond the public list
  EXPECT_EQ(gt7_car_name(0), "");
  EXPECT_EQ(gt7_car_name(-3), "");
}

TEST(ParseCarCode, SignedDecimalWithoutWhiteSpace) {
  // One sign and leading zeros are accepted, and the value has to fit 32 bits: 2147483647 passes
  // and 2147483648 does not. The smallest value is written as a subtraction because 2147483648 is
  // no int literal.
  const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
      {"24", 24},
      {"+24", 24},
      {"-3", -3},
      {"0024", 24},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {" 24", std::nullopt},
      {"24 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(parse_car_code(key), code) << key;
}

TEST(ParseCarTable, EmbeddedFormSkipsKeysWithWhiteSpaceAndLaterDuplicatesWin) {
  // With `false` the key " 9999 " is skipped for its blanks, and "x" is skipped as no number. "7"
  // and "+7" are both code 7, so the later entry E/F replaces C/D. The unknown field "extra" is
  // ignored.
  auto cars = parse_car_table(
      R"({" 9999 ":{"name":"A","maker":"B"},"7":{"name":"C","maker":"D","extra":1},)"
      R"("+7":{"name":"E","maker":"F"},"x":{"name":"G","maker":"H"}})",
      false);
  ASSERT_TRUE(cars.ok());
  EXPECT_EQ(*cars, (CarMap{{7, {"E", "F"}}}));
}

class CarOverride : public ::testing::Test {
 protected:
  // Returns the path because the expected log messages contain it. The directory is a parameter so
  // that a test can use a second one.
  std::filesystem::path write_override(const std::string& json, const TempDir& dir) {
    const auto path = dir / "cars.override.json";
    write_file(path, json);
    return path;
  }
  TempDir dir_;
  // Each test has its own catalogue, so an override published in one test cannot reach another or
  // the process-wide readers.
  CarCatalog catalog_{built_in_cars()};
  log::Capture log_;
};

TEST_F(CarOverride, OverrideEntryWinsWholeAndLeavesTheCount) {
  const auto path = write_override(R"({"24":{"name":"Silvia Custom","maker":"Garage"}})", dir_);
  catalog_.load(dir_.path());
  EXPECT_EQ(catalog_.lookup(24), (CarInfo{"Silvia Custom", "Garage"}));
  EXPECT_EQ(catalog_.car_name(24), "Silvia Custom");
  // Code 24 was in the table already, so the entry is replaced and the count stays; a new code
  // would add one.
  EXPECT_EQ(catalog_.count(), kBuiltInCars);
  EXPECT_EQ(catalog_.lookup(31), (CarInfo{"Camaro Z28 '69", "Chevrolet"}));
  EXPECT_EQ(
      log_.messages(kTarget, log::Level::Info),
      std::vector<std::string>{"car database override loaded: 1 entries from " + path.string()});
}

TEST_F(CarOverride, KeyWithBlanksAroundIsANewCar) {
  const auto path = write_override(
      R"({" 9999 ":{"name":"IONIQ 6N '25","maker":"Hyundai"},"abc":{"name":"x","maker":"y"}})",
      dir_);
  // The override form trims the key, so " 9999 " becomes 9999, whereas the embedded form skips
  // such a key.
  catalog_.load(dir_.path());
  EXPECT_EQ(catalog_.count(), kBuiltInCars + 1);
  EXPECT_EQ(catalog_.lookup(9999), (CarInfo{"IONIQ 6N '25", "Hyundai"}));
  EXPECT_EQ(catalog_.car_name(9999), "IONIQ 6N '25");
  // The letter key was skipped, the other entry used; the count is of the map's entries.
  EXPECT_EQ(
      log_.messages(kTarget, log::Level::Info),
      std::vector<std::string>{"car database override loaded: 1 entries from " + path.string()});
}

TEST_F(CarOverride, OneBadEntryDiscardsTheWholeFileWithAWarning) {
  const auto path = write_override(
      "{\"9999\":{\"name\":\"New\",\"maker\":\"M\"},\n\"24\":{\"name\":\"No maker\"}}", dir_);
  catalog_.load(dir_.path());
  EXPECT_EQ(catalog_.lookup(24), (CarInfo{"180SX Type X '96", "Nissan"}));
  // The entry for 9999 was complete, but the file is taken as a whole or not at all.
  EXPECT_EQ(catalog_.lookup(9999), std::nullopt);
  EXPECT_EQ(catalog_.count(), kBuiltInCars);
  const auto warnings = log_.messages(kTarget, log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  // The position is that of the brace that closes the entry for 24, where the parser learns that
  // the maker is missing.
  EXPECT_EQ(warnings[0],
            "ignoring invalid " + path.string() + ": missing field `maker` at line 2 column 24");
  EXPECT_TRUE(log_.messages(kTarget, log::Level::Info).empty());
}

TEST_F(CarOverride, MalformedJsonAndWrongTypesAreInvalidToo) {
  // All four files go to the same catalogue. Four warnings show that a failed load publishes
  // nothing and that the next load reads the file again.
  for (const char* text : {"{", "[]", R"({"24":{"name":1,"maker":"M"}})", R"({"24":null})"}) {
    write_override(text, dir_);
    catalog_.load(dir_.path());
  }
  EXPECT_EQ(log_.messages(kTarget, log::Level::Warn).size(), 4u);
  EXPECT_EQ(catalog_.count(), kBuiltInCars);
}

TEST_F(CarOverride, MissingOrNonUtf8FileIsSilent) {
  catalog_.load(dir_.path());
  catalog_.load(dir_ / "no such folder");
  // The byte E9 followed by a quote is not valid UTF-8. Such a file is passed over without a word,
  // like a missing one, while malformed JSON gives a warning.
  write_override("{\"24\":{\"name\":\"Coup\xE9\",\"maker\":\"M\"}}", dir_);
  catalog_.load(dir_.path());
  EXPECT_TRUE(log_.records().empty());
  EXPECT_EQ(catalog_.lookup(24)->maker, "Nissan");
}

TEST_F(CarOverride, PublishedOnceThenLaterFilesChangeNothing) {
  write_override(R"({"5000":{"name":"First","maker":"A"}})", dir_);
  catalog_.load(dir_.path());
  TempDir other;
  write_override(R"({"5000":{"name":"Second","maker":"B"},"5001":{"name":"C","maker":"D"}})",
                 other);
  // This file is valid but comes too late: neither the changed 5000 nor the new 5001 is taken, and
  // no second info message is logged.
  catalog_.load(other.path());
  EXPECT_EQ(catalog_.lookup(5000), (CarInfo{"First", "A"}));
  EXPECT_EQ(catalog_.lookup(5001), std::nullopt);
  EXPECT_EQ(catalog_.count(), kBuiltInCars + 1);
  EXPECT_EQ(log_.messages(kTarget, log::Level::Info).size(), 1u);
  // An invalid file still says so.
  write_override("{", other);
  // load still parses the file after publication, which is how the warning comes about;
  // load_until_published does not.
  catalog_.load(other.path());
  EXPECT_EQ(log_.messages(kTarget, log::Level::Warn).size(), 1u);
}

TEST_F(CarOverride, LoadUntilPublishedSeesALaterFileThenReadsNoMore) {
  // No file exists yet, and finding none does not count as publishing, so the second call below
  // looks again.
  catalog_.load_until_published(dir_.path());
  EXPECT_EQ(catalog_.count(), kBuiltInCars);
  const auto path = write_override(R"({"5000":{"name":"Late","maker":"A"}})", dir_);
  catalog_.load_until_published(dir_.path());
  EXPECT_EQ(catalog_.lookup(5000), (CarInfo{"Late", "A"}));
  EXPECT_EQ(
      log_.messages(kTarget, log::Level::Info),
      std::vector<std::string>{"car database override loaded: 1 entries from " + path.string()});
  // Published: not even an invalid file is read now (load itself would warn).
  write_override("{", dir_);
  catalog_.load_until_published(dir_.path());
  EXPECT_TRUE(log_.messages(kTarget, log::Level::Warn).empty());
  EXPECT_EQ(catalog_.count(), kBuiltInCars + 1);
}

TEST(InferManufacturer, LongestMakerPrefixFollowedByASeparator) {
  // The maker has to stand at the start, after an optional year, and end at a separator or at the
  // end of the name: a space or an underscore will do, but "Ferrari488" has none. Among several
  // matches the longest wins, as with "Mercedes-AMG". "Corvette C7" gives Corvette, while
  // "Chevrolet Corvette C8.R" gives Chevrolet, since the name is matched from its start. Case does
  // not matter, and the answer has the spelling of the list.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"Mercedes-AMG GT3 Evo", "Mercedes-AMG"},
      {"BMW M4 GT3", "BMW"},
      {"BMW M GT", "BMW"},  // through the BMW M row
      {"Ford Mustang GT3", "Ford"},
      {"Red Bull RB20", "Red Bull"},
      {"Ferrari488", std::nullopt},
      {"2019 Ferrari 488 GT3", "Ferrari"},
      {"1999 Toyota Gazoo Racing GR010", "Toyota"},
      {"  porsche 911 rsr  ", "Porsche"},  // as the built-in list spells it
      {"Lynk & Co 03 TCR", "Lynk & Co"},
      {"Aston Martin Aramco AMR24", "Aston Martin"},
      {"Aston Martin Vantage GT3", "Aston Martin"},
      {"Chevrolet Corvette C8.R", "Chevrolet"},
      {"Corvette C7", "Corvette"},
      {"lamborghini_huracan_gt3", "Lamborghini"},
      {"Ferrari", "Ferrari"},
      {"1999", std::nullopt},
      {"1999 ", std::nullopt},
      {"", std::nullopt},
      {" \u3000 ", std::nullopt},
      {"Unknown Car", std::nullopt},
  };
  for (const auto& [name, maker] : cases) EXPECT_EQ(infer_manufacturer(name), maker) << name;
}

}  // namespace
}  // namespace varnell_core::cars
