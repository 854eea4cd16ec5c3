/*
 * Builds, from one demo step, the byte image of iRacing's shared memory: a header, a table of
 * variable headers, the session text and one buffer of values. The variable list is laid out at
 * compile time, and the resulting `kVars` serves both the header table and the value writer, so
 * the published offsets and the written bytes agree. `build_demo_iracing_memory` starts from
 * zeroed bytes and fills the regions one after another; a variable that gets no value therefore
 * reads as zero. Values are addressed by name through `set_demo_iracing_var`, which converts them
 * to the declared type. The session text is built once and shared by later images.
 */
#include "games/iracing/demo/iracing_demo_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "games/demo_car/demo_drivers.h"
#include "games/iracing/iracing_vars.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::iracing::demo {
namespace {

using gt7::protocol::raw::store_le;
using T = IracingVarType;

// One published variable. `count` is 1 for a scalar and 64 for a per-car array, and `offset` is
// counted in bytes from the start of the value buffer, not of the image.
struct DemoVar {
  std::string_view name;
  IracingVarType type;
  std::uint32_t count = 1;
  std::uint32_t offset = 0;  // filled by `laid_out`
};

// Slots in a per-car array, more than the twelve cars that get values; the remaining slots keep
// their zeros, and a zero position means no car to the frame parser.
constexpr std::uint32_t kCars = 64;

// The published variables in buffer order.
constexpr std::array<DemoVar, kDemoIracingVarCount> kDeclared = {{
    {"SessionTime", T::Double},
    {"YawNorth", T::Float},
    {"Precipitation", T::Float},
    {"TrackWetness", T::Int},
    {"VelocityX", T::Float},
    {"VelocityY", T::Float},
    {"Speed", T::Float},
    {"RPM", T::Float},
    {"Gear", T::Int},
    {"Throttle", T::Float},
    {"Brake", T::Float},
    {"Clutch", T::Float},
    {"SteeringWheelAngle", T::Float},
    {"SteeringWheelAngleMax", T::Float},
    {"BrakeABSactive", T::Bool},
    {"WaterTemp", T::Float},
    {"OilTemp", T::Float},
    {"OilPress", T::Float},
    {"FuelLevel", T::Float},
    {"EngineWarnings", T::BitField},
    {"PlayerCarSLFirstRPM", T::Float},
    {"PlayerCarSLShiftRPM", T::Float},
    {"PlayerCarSLBlinkRPM", T::Float},
    {"Lap", T::Int},
    {"LapCurrentLapTime", T::Float},
    {"LapLastLapTime", T::Float},
    {"LapBestLapTime", T::Float},
    {"LapDeltaToBestLap", T::Float},
    {"LapDeltaToBestLap_OK", T::Bool},
    {"LapDistPct", T::Float},
    {"SessionTimeRemain", T::Double},
    {"SessionLapsTotal", T::Int},
    {"SessionFlags", T::BitField},
    {"PlayerCarPosition", T::Int},
    {"PlayerCarClassPosition", T::Int},
    {"CarLeftRight", T::Int},
    {"PlayerCarIdx", T::Int},
    {"SessionNum", T::Int},
    {"CarIdxPosition", T::Int, kCars},
    {"CarIdxLapDistPct", T::Float, kCars},
    {"CarIdxClassPosition", T::Int, kCars},
    {"CarIdxLapCompleted", T::Int, kCars},
    {"CarIdxLastLapTime", T::Float, kCars},
    {"CarIdxBestLapTime", T::Float, kCars},
    {"CarIdxF2Time", T::Float, kCars},
    {"CarIdxOnPitRoad", T::Bool, kCars},
    {"OnPitRoad", T::Bool},
    {"IsOnTrack", T::Bool},
    {"IsReplayPlaying", T::Bool},
    {"LatAccel", T::Float},
    {"LongAccel", T::Float},
    {"VertAccel", T::Float},
    {"YawRate", T::Float},
    {"PitchRate", T::Float},
    {"RollRate", T::Float},
    {"LFtempCM", T::Float},
    {"RFtempCM", T::Float},
    {"LRtempCM", T::Float},
    {"RRtempCM", T::Float},
    {"LFtempCL", T::Float},
    {"LFtempCR", T::Float},
    {"RFtempCL", T::Float},
    {"RFtempCR", T::Float},
    {"LRtempCL", T::Float},
    {"LRtempCR", T::Float},
    {"RRtempCL", T::Float},
    {"RRtempCR", T::Float},
    {"LFwearM", T::Float},
    {"RFwearM", T::Float},
    {"LRwearM", T::Float},
    {"RRwearM", T::Float},
    {"dcBrakeBias", T::Float},
    {"dcABS", T::Float},
    {"dcTractionControl", T::Float},
    {"DRS_Status", T::Int},
    {"EnergyERSBatteryPct", T::Float},
    {"AirTemp", T::Float},
    {"TrackTempCrew", T::Float},
}};

// Bytes per element: 8 for a double, 1 for a char or bool, 4 for the int, bit field and float
// types. It serves as the alignment as well as the stride within an array.
constexpr std::uint32_t element_size(IracingVarType type) {
  return type == T::Double ? 8 : (type == T::Char || type == T::Bool) ? 1 : 4;
}

// Each variable at the first multiple of its element size at or after the previous one.
constexpr std::array<DemoVar, kDemoIracingVarCount> laid_out() {
  // Works on a copy, since `kDeclared` is constant and its offsets are still zero.
  auto vars = kDeclared;
  std::uint32_t end = 0;
  for (DemoVar& v : vars) {
    const std::uint32_t size = element_size(v.type);
    // Integer division rounds `end` up to a multiple of `size`. `BrakeABSactive` takes the single
    // byte at 60, so `end` is 61 and the float `WaterTemp` lands at (61 + 3) / 4 * 4 = 64.
    v.offset = (end + size - 1) / size * size;
    end = v.offset + size * v.count;
  }
  return vars;
}
constexpr auto kVars = laid_out();
// The 4 is the size of the last variable, the float `TrackTempCrew`: 2,136 + 4 = 2,140. Adding,
// removing or retyping a variable can shift the end and stop the build here; a last variable of
// another size needs another number.
static_assert(kVars.back().offset + 4 == kDemoIracingBufferLen);

// Some values here must match what `write_values` puts in the buffer: session number 0 is how the
// "Race" entry is found, and `DriverCarIdx` 3 names the same car as `PlayerCarIdx`. Changing one
// side alone would break the lookup or point at a different driver.
std::string make_session_info() {
  std::string t =
      "---\n"
      "SessionInfo:\n"
      " Sessions:\n"
      " - SessionNum: 0\n"
      "   SessionType: Race\n"
      "WeekendInfo:\n"
      " Encoding: UTF8\n"
      " TrackDisplayName: Demo Raceway\n"
      " TrackConfigName: Grand Prix\n"
      " TrackLength: 4.02 km\n"
      "DriverInfo:\n"
      " DriverCarIdx: 3\n"
      " DriverCarRedLine: 7800.000\n"
      " DriverCarFuelMaxLtr: 120.000\n"
      " DriverCarMaxFuelPct: 0.500\n"
      " Drivers:\n";
  // The car index links a driver to element `c` of the per-car arrays. Car numbers run from 10 to
  // 21, so car 3 carries "13"; the quotes make the number a YAML string.
  for (std::size_t c = 0; c < kDemoIracingCars; ++c) {
    t += " - CarIdx: " + std::to_string(c) + "\n";
    t += "   UserName: " + std::string(demo_car::kDemoDriverNames[c]) + "\n";
    t += "   CarNumber: \"" + std::to_string(10 + c) + "\"\n";
    t += "   CarScreenName: Demo GT3\n";
    t += "   CarClassShortName: GT3\n";
  }
  // The pace car's index lies outside the twelve racing cars, so its array slots stay zero. It has
  // no class name either, which leaves GT3 as the sole class.
  t += " - CarIdx: 20\n"
       "   UserName: Pace Car\n"
       "   CarScreenName: Safety Car\n"
       "   CarIsPaceCar: 1\n"
       "...";
  return t;
}

// A linear search over the table. The pointer refers to the constant `kVars` and stays valid; null
// means the demo does not publish the name.
const DemoVar* demo_var(std::string_view name) {
  const auto found =
      std::find_if(kVars.begin(), kVars.end(), [name](const DemoVar& v) { return v.name == name; });
  return found == kVars.end() ? nullptr : &*found;
}

void put_i32(std::uint8_t* at, std::int32_t v) { store_le<std::int32_t>(at, v); }

// Converts a lap time to seconds, with -1 standing for no lap yet: 92,400 ms gives 92.4, while 0
// or a negative input gives -1. The frame parser drops lap times that are not positive.
double seconds_or_none(std::int32_t ms) { return ms > 0 ? ms / 1000.0 : -1.0; }

void write_header(std::span<std::uint8_t> image, std::uint32_t tick) {
  std::uint8_t* h = image.data();
  put_i32(h + 0, 2);   // version
  put_i32(h + 4, 1);   // status: connected
  put_i32(h + 8, 60);  // tick rate
  put_i32(h + 12, 1);  // session-info update
  put_i32(h + 16, static_cast<std::int32_t>(kDemoIracingSessionInfoLen));
  put_i32(h + 20, static_cast<std::int32_t>(kDemoIracingSessionInfoOffset));
  put_i32(h + 24, static_cast<std::int32_t>(kDemoIracingVarCount));
  // Where the variable headers begin, right after the 112-byte header. `write_var_headers` uses
  // the same number, so the two must change together.
  put_i32(h + 28, 112);
  // One value buffer is published, so a single buffer entry, its tick at byte 48 and its offset at
  // byte 52, is filled in below.
  put_i32(h + 32, 1);
  put_i32(h + 36, static_cast<std::int32_t>(kDemoIracingBufferLen));
  store_le<std::uint32_t>(h + 48, tick);  // the tick is the step counter's bits
  put_i32(h + 52, static_cast<std::int32_t>(kDemoIracingBufferOffset));
}

void write_var_headers(std::span<std::uint8_t> image) {
  for (std::size_t i = 0; i < kVars.size(); ++i) {
    std::uint8_t* at = image.data() + 112 + kIracingVarHeaderSize * i;
    put_i32(at + 0, static_cast<std::int32_t>(kVars[i].type));
    put_i32(at + 4, static_cast<std::int32_t>(kVars[i].offset));
    put_i32(at + 8, static_cast<std::int32_t>(kVars[i].count));
    const std::string_view name = kVars[i].name;
    // Copies at most one byte less than the name field holds; the zero already in the image then
    // ends the name.
    std::memcpy(at + 16, name.data(), std::min(name.size(), kIracingVarNameBytes - 1));
  }
}

// Mixes moving values from the demo car with fixed ones. Pedal bytes become fractions (255 gives
// 1.0), the gear keeps its low four bits, and the lap is at least 1. `BrakeABSactive`,
// `OnPitRoad`, `IsReplayPlaying`, `PitchRate` and `RollRate` are not set here and stay zero.
void write_values(std::span<std::uint8_t> image, const demo_car::DemoStep& step) {
  const auto set = [&](std::string_view name, double value, std::uint64_t index = 0) {
    set_demo_iracing_var(image, name, value, index);
  };
  const auto& car = step.car;
  // The horizontal velocity goes wholly into `VelocityX`, with `YawNorth` as its direction and no
  // sideways part. With vx = 3 and vz = 4, `VelocityX` is 5 and `YawNorth` is atan2(3, 4), about
  // 0.64 rad.
  const double vx = car.velocity[0];
  const double vz = car.velocity[2];
  set("SessionTime", step.step / 60.0);
  set("YawNorth", std::atan2(vx, vz));
  set("VelocityX", std::sqrt(vx * vx + vz * vz));
  set("VelocityY", 0);
  set("Speed", car.speed);
  set("RPM", car.engine_rpm);
  set("FuelLevel", car.fuel_level);
  set("YawRate", car.angular_velocity[1]);
  set("Gear", car.gear & 0x0F);
  set("Throttle", car.throttle / 255.0);
  set("Brake", car.brake / 255.0);
  set("Lap", std::max<int>(car.lap_count, 1));
  const auto current = demo_car::demo_current_lap_ms(car);
  set("LapCurrentLapTime", current && *current > 0 ? *current / 1000 : 0.0);
  set("LapLastLapTime", seconds_or_none(car.last_lap_ms));
  set("LapBestLapTime", seconds_or_none(car.best_lap_ms));
  // A lap length of zero gives 0 instead of a division by zero; 1,005 m of a 4,020 m lap gives
  // 0.25.
  const double pct = step.lap_length_m > 0 ? step.lap_distance_m / step.lap_length_m : 0.0;
  set("LapDistPct", pct);
  set("Clutch", 1);
  set("SteeringWheelAngle", 0.5);
  set("SteeringWheelAngleMax", 5);
  set("WaterTemp", 92);
  set("OilTemp", 104);
  set("OilPress", 4.5);
  set("EngineWarnings", 0);
  set("PlayerCarSLFirstRPM", 6'000);
  set("PlayerCarSLShiftRPM", 7'400);
  set("PlayerCarSLBlinkRPM", 7'600);
  set("LapDeltaToBestLap", -0.25);
  set("LapDeltaToBestLap_OK", 1);
  set("SessionTimeRemain", 2'400);
  set("SessionLapsTotal", 25);
  set("SessionFlags", 4);
  set("PlayerCarPosition", 6);
  set("PlayerCarClassPosition", 2);
  set("CarLeftRight", 3);
  set("PlayerCarIdx", static_cast<double>(demo_car::kDemoPlayerCarIndex));
  set("SessionNum", 0);
  const auto pct_f = static_cast<float>(pct);
  // Car `c` holds position c + 1. The integer division c / 8 puts cars 0 to 7 on seven completed
  // laps and cars 8 to 11 on six.
  for (std::size_t c = 0; c < kDemoIracingCars; ++c) {
    const auto cf = static_cast<double>(c);
    set("CarIdxPosition", cf + 1, c);
    set("CarIdxClassPosition", cf + 1, c);
    set("CarIdxLapCompleted", 7.0 - static_cast<double>(c / 8), c);
    set("CarIdxLastLapTime", 92.4 + 0.31 * cf, c);
    set("CarIdxBestLapTime", 91.8 + 0.27 * cf, c);
    set("CarIdxF2Time", 1.7 * cf, c);
    // Spaces the cars 3% of a lap apart and wraps at the line. The added 1 keeps the sum positive,
    // and subtracting the floor leaves a fraction: at 0.05, car 3 gets 0.05 + 1 - 0.09 = 0.96 and
    // car 0 gets 0.05.
    const float shifted = pct_f + 1.0F - 0.03F * static_cast<float>(c);
    set("CarIdxLapDistPct", shifted - std::floor(shifted), c);
    set("CarIdxOnPitRoad", c == 9 ? 1 : 0, c);
  }
  set("IsOnTrack", 1);
  set("LatAccel", 9.80665);
  set("LongAccel", -4.903325);
  set("VertAccel", 9.80665);
  // The order must match the wheel index of `car.tyre_temp`.
  static constexpr std::array<std::string_view, 4> kPrefixes = {"LF", "RF", "LR", "RR"};
  for (std::size_t w = 0; w < 4; ++w) {
    const std::string prefix(kPrefixes[w]);
    // The outer zones sit 4 degrees either side of the middle, so their mean equals the source
    // value: 80 gives 76, 80 and 84.
    const double temp = car.tyre_temp[w];
    set(prefix + "tempCM", temp);
    set(prefix + "tempCL", temp - 4);
    set(prefix + "tempCR", temp + 4);
    set(prefix + "wearM", 0.9);
  }
  set("dcBrakeBias", 54.5);
  set("dcABS", 3);
  set("dcTractionControl", 4);
  set("DRS_Status", 2);
  set("EnergyERSBatteryPct", 0.63);
  set("AirTemp", 21);
  set("Precipitation", 0);
  set("TrackWetness", 1);
  set("TrackTempCrew", 29);
}

}  // namespace

std::string_view demo_iracing_session_info() {
  // Initialised on the first call, which C++ makes thread-safe; the returned view stays valid
  // because the string is static.
  static const std::string kText = make_session_info();
  return kText;
}

void set_demo_iracing_var(std::span<std::uint8_t> image, std::string_view name, double value,
                          std::uint64_t index) {
  const DemoVar* var = demo_var(name);
  // The size test covers the whole image, so with a known name and an index below `count` the
  // write below stays inside the buffer.
  if (!var || index >= var->count || image.size() < kDemoIracingImageSize) return;
  std::uint8_t* at =
      image.data() + kDemoIracingBufferOffset + var->offset + element_size(var->type) * index;
  switch (var->type) {
    case T::Double: store_le<double>(at, value); break;
    case T::Float: store_le<float>(at, static_cast<float>(value)); break;
    case T::Int:
      // NaN is caught first and the range clamped before the cast, since converting an
      // out-of-range double to an integer is undefined. -1.7 becomes -1, and 3e9 becomes
      // 2,147,483,647.
      store_le<std::int32_t>(at, std::isnan(value)
                                     ? 0
                                     : static_cast<std::int32_t>(std::clamp(
                                           std::trunc(value), -2'147'483'648.0, 2'147'483'647.0)));
      break;
    case T::BitField:
      store_le<std::uint32_t>(
          at, std::isnan(value) || value < 0
                  ? 0
                  : static_cast<std::uint32_t>(std::min(std::trunc(value), 4'294'967'295.0)));
      break;
    // Stored as one byte holding 0 to 255, so a bool is not reduced to 0 or 1: 300 is written as
    // 255 and 0.5 as 0.
    case T::Char:
    case T::Bool:
      *at = std::isnan(value) || value < 0
                ? 0
                : static_cast<std::uint8_t>(std::min(std::trunc(value), 255.0));
      break;
  }
}

std::vector<std::uint8_t> build_demo_iracing_memory(const demo_car::DemoStep& step) {
  // The zero fill is relied on later: it ends the names and pads the session text.
  std::vector<std::uint8_t> image(kDemoIracingImageSize, 0);
  write_header(image, step.step);
  write_var_headers(image);
  const std::string_view info = demo_iracing_session_info();
  std::memcpy(image.data() + kDemoIracingSessionInfoOffset, info.data(),
              std::min(info.size(), kDemoIracingSessionInfoLen));
  write_values(image, step);
  return image;
}

}  // namespace varnell_core::games::iracing::demo
