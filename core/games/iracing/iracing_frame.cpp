// One variable buffer to a game frame: scalar channels, tyres, the snapshot, the texts and
// the standings.
#include "games/iracing/iracing_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "games/finish_standings.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::games::iracing {
namespace {

using model::CarStanding;
using normalized::channel_index;

using util::kNaN;

// Catalogue `session.flag` values.
constexpr double kFlagNone = 0, kFlagGreen = 1, kFlagYellow = 2, kFlagBlue = 4, kFlagWhite = 5,
                 kFlagCheckered = 6, kFlagRed = 7, kFlagSafetyCar = 8, kFlagBlack = 9;

// The wheels in iRacing's order, which is the catalogue's FL, FR, RL, RR.
struct Wheel {
  // The start of the wheel's variable names, such as "LF" in "LFtempCL".
  std::string_view prefix;
  bool left;  // the inner edge of a left wheel is its right zone
  // Positions of the wheel's channels in the value catalogue, worked out at compile time so that
  // filling a frame needs no lookup.
  std::size_t temperature, inner, middle, outer, wear;
};
// Even indexes are the left wheels: 0 is LF and 2 is LR. An entry placed at the wrong index would
// swap its inner and outer zones and write to another wheel's channels.
consteval Wheel wheel_at(std::size_t w, std::string_view prefix) {
  return {prefix,
          w % 2 == 0,
          wheel_channel("tyres", w, "temperature"),
          wheel_channel("tyres", w, "tempInner"),
          wheel_channel("tyres", w, "tempMiddle"),
          wheel_channel("tyres", w, "tempOuter"),
          wheel_channel("tyres", w, "wear")};
}
constexpr std::array<Wheel, 4> kWheels = {wheel_at(0, "LF"), wheel_at(1, "RF"), wheel_at(2, "LR"),
                                          wheel_at(3, "RR")};

// Reads variables of one buffer by name.
class Vars {
 public:
  // Keeps a reference to the map and a view of the bytes without copying, so both must outlive
  // this object. `parse_iracing_memory` creates it on the stack for a single call.
  Vars(const IracingVarMap& vars, std::span<const std::uint8_t> buffer)
      : vars_(vars), buffer_(buffer) {}
  // An empty result stands for a value that could not be read; the fill functions use that to
  // leave a channel absent instead of writing a false zero.
  std::optional<double> get(std::string_view name, std::uint64_t index = 0) const {
    return iracing_var_value(vars_, buffer_, name, index);
  }
  double nan_or(std::string_view name) const { return get(name).value_or(kNaN); }
  // Asks whether the name is in the map, without reading the buffer; `get` may still come back
  // empty for such a name.
  bool has(std::string_view name) const { return vars_.find(name) != vars_.end(); }
  // True for a value that is present and not zero, so a missing variable counts as off.
  bool on(std::string_view name) const {
    const auto v = get(name);
    return v && *v != 0;
  }

 private:
  const IracingVarMap& vars_;
  std::span<const std::uint8_t> buffer_;
};

// A wheel's variable name: the prefix and a suffix, composed on the stack.
class VarName {
 public:
  // Joins the two parts without a heap allocation, cutting the result at the 16 bytes of `text_`;
  // "LF" + "tempCL" needs 8. The view it converts to points into this object and is not
  // zero-terminated, so use it within the same expression, as `fill_tyres` does.
  VarName(std::string_view prefix, std::string_view suffix) {
    size_ = std::min(prefix.size() + suffix.size(), sizeof text_);
    std::memcpy(text_, prefix.data(), std::min(prefix.size(), size_));
    // Without this test, a prefix that fills the array would make the unsigned `size_ -
    // prefix.size()` wrap or copy past the end.
    if (size_ > prefix.size())
      std::memcpy(text_ + prefix.size(), suffix.data(), size_ - prefix.size());
  }
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[16];
  std::size_t size_;
};

// Truncates toward zero and limits to the range of `T` before the cast, because an out-of-range
// conversion is undefined. For int32, 2.9 gives 2 and 5e9 gives 2,147,483,647; for uint32, -1
// gives 0. The limits are exact in a double for the 32-bit types used here; a 64-bit maximum would
// round up.
template <class T>
T saturated(double v) {
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  return static_cast<T>(std::clamp(std::trunc(v), lo, hi));
}

// Keeps the value when the condition holds. The caller evaluates the condition first, so it must
// itself cope with an empty optional, as `positive` does by testing `v` before `*v`.
std::optional<double> when(std::optional<double> v, bool condition) {
  if (!v || !condition) return std::nullopt;
  return v;
}
std::optional<double> positive(std::optional<double> v) { return when(v, v && *v > 0); }
std::optional<double> times(std::optional<double> v, double k) {
  if (!v) return std::nullopt;
  return *v * k;
}
double unit(double v) { return std::clamp(v, 0.0, 1.0); }

// A pedal fraction as a snapshot byte: clamped, × 255, truncated; 0 when absent.
std::uint8_t pedal_byte(std::optional<double> fraction) {
  if (!fraction) return 0;
  // Truncates instead of rounding: half throttle is 127.5 and becomes 127.
  return static_cast<std::uint8_t>(std::clamp(unit(*fraction) * kIracingPedalScale, 0.0, 255.0));
}

// Translates between the two signs for a missing value: NaN in the channel array, an empty
// optional in the snapshot.
std::optional<double> optional_of(double channel) {
  if (std::isnan(channel)) return std::nullopt;
  return channel;
}

// Several bits can be set at once while the channel holds one value, so the first match wins and
// the order of the tests is the priority. Green and yellow together (0x4 | 0x8) report yellow;
// adding 0x1 reports the chequered flag. Moving a line changes which flag the driver sees.
double session_flag(std::uint32_t bits) {
  if (bits & 0x1) return kFlagCheckered;
  if (bits & 0x10) return kFlagRed;
  if (bits & 0x10000) return kFlagBlack;
  if (bits & (0x4000 | 0x8000)) return kFlagSafetyCar;
  if (bits & (0x8 | 0x100)) return kFlagYellow;
  if (bits & 0x20) return kFlagBlue;
  if (bits & 0x2) return kFlagWhite;
  if (bits & 0x4) return kFlagGreen;
  return kFlagNone;
}

// The gear: written only when "Gear" is present; the snapshot's gear byte in any case.
void fill_gear(const Vars& v, ValueWriter& out, model::SessionInput& input) {
  const auto raw = v.get("Gear");
  // iRacing gives -1 for reverse and 0 for neutral. Both become 0 in `forward`, and a higher gear
  // is capped at `kIracingHighestGear`, which also keeps the narrowing to a byte within the
  // intended range.
  const std::int32_t gear = raw ? saturated<std::int32_t>(*raw) : 0;
  const int forward = gear <= 0 ? 0 : std::min(gear, kIracingHighestGear);
  input.gear = static_cast<std::uint8_t>(forward);
  if (!raw) return;
  out.set(channel_index("transmission.gear"), forward);
  // Tells reverse from neutral, which share gear 0: -1 gives `inGear` 1 and 0 gives 0.
  out.set(channel_index("flags.inGear"), gear == 0 ? 0.0 : 1.0);
}

void fill_warnings(const Vars& v, ValueWriter& out) {
  const auto warnings = v.get("EngineWarnings");
  // With no `EngineWarnings`, both channels stay unwritten, even if the limiter toggle exists.
  if (!warnings) return;
  const auto bits = saturated<std::uint32_t>(*warnings);
  out.set(channel_index("flags.revLimitAlert"), (bits & 0x20) ? 1.0 : 0.0);
  const auto toggle = v.get("dcPitSpeedLimiterToggle");
  // The toggle variable decides when it is present, even if it is off while the warning bit 0x10
  // is set; the bit is the fallback for cars without the toggle.
  const bool limiter = toggle ? *toggle != 0 : (bits & 0x10) != 0;
  out.set(channel_index("flags.pitLimiter"), limiter ? 1.0 : 0.0);
}

void fill_rev_lights(const Vars& v, ValueWriter& out) {
  const auto first = v.get("PlayerCarSLFirstRPM");
  const auto blink = v.get("PlayerCarSLBlinkRPM");
  // The range must be positive and not empty, or the division below would have a zero or negative
  // divisor. Writing the tests as negated comparisons makes a NaN limit fail them too.
  if (!first || !blink || !(*first > 0) || !(*blink > *first)) return;
  // The lights run from 0 at the first threshold to 1 at the blink threshold. With 6,000 and 7,600
  // rpm, 6,800 gives 0.5 and 5,000 is clamped to 0. A missing rpm gives NaN, the sign for absent.
  const double rpm = v.nan_or("RPM");
  out.set(channel_index("engine.revLights"),
          std::isnan(rpm) ? kNaN : unit((rpm - *first) / (*blink - *first)));
}

// Counts the slots with a position above zero, since unused slots hold 0. A count of zero is not
// written, so the channel stays absent instead of claiming an empty race.
void fill_car_count(const Vars& v, ValueWriter& out) {
  if (!v.has("CarIdxPosition")) return;
  int cars = 0;
  for (std::uint64_t c = 0; c < kIracingCarSlots; ++c) {
    const auto p = v.get("CarIdxPosition", c);
    if (p && *p > 0) ++cars;
  }
  if (cars >= 1) out.set(channel_index("race.carCount"), cars);
}

// Temperature and wear are averaged over the readings present, so a car that publishes fewer zones
// still gets a value. With no readings at all, the channel and the snapshot's `tyre_temp` keep
// what they had.
void fill_tyres(const Vars& v, ValueWriter& out, model::SessionInput& input) {
  static constexpr std::array<std::string_view, 3> kZones = {"tempCL", "tempCM", "tempCR"};
  static constexpr std::array<std::string_view, 3> kTreads = {"wearL", "wearM", "wearR"};
  for (std::size_t w = 0; w < kWheels.size(); ++w) {
    const Wheel& wheel = kWheels[w];
    std::array<std::optional<double>, 3> zone;  // left, middle, right
    double sum = 0;
    int present = 0;
    for (std::size_t z = 0; z < 3; ++z) {
      zone[z] = v.get(VarName(wheel.prefix, kZones[z]));
      if (zone[z]) {
        sum += *zone[z];
        ++present;
      }
    }
    // Inner, middle and outer are written together or not at all. With just 76 and 80 present, the
    // average of 78 is still written below.
    if (present == 3) {
      // The game names zones as left and right, the catalogue as inner and outer. For zones of 76,
      // 80 and 84, a left wheel has its inner edge at 84 and a right wheel at 76.
      out.set(wheel.inner, wheel.left ? *zone[2] : *zone[0]);
      out.set(wheel.middle, *zone[1]);
      out.set(wheel.outer, wheel.left ? *zone[0] : *zone[2]);
    }
    if (present > 0) {
      const double average = sum / present;
      out.set(wheel.temperature, average);
      input.tyre_temp[w] = static_cast<float>(average);
    }

    double tread = 0;
    int treads = 0;
    for (const std::string_view suffix : kTreads) {
      if (const auto t = v.get(VarName(wheel.prefix, suffix))) {
        tread += *t;
        ++treads;
      }
    }
    if (treads > 0) {
      const double average = tread / treads;
      // The variable gives the tread left, the channel the tread used. An average of up to 1 is
      // read as a fraction and a larger one as a percentage: 0.9 becomes 90 and a wear of 10, and
      // 85 becomes a wear of 15.
      const double remaining = average > 1 ? average : average * 100;
      out.set(wheel.wear, std::clamp(100 - remaining, 0.0, 100.0));
    }
  }
}

// Covers the values that map from a variable to a channel with a unit change or a range test. It
// has to run before `fill_input`, which reads `timing.lapProgress` and `delta.game` back from
// `out`.
void fill_scalars(const Vars& v, const IracingSessionInfo& info, ValueWriter& out) {
  out.set(channel_index("vehicle.speed"), v.get("Speed"));
  out.set(channel_index("engine.rpm"), v.get("RPM"));
  if (const auto t = v.get("Throttle")) out.set(channel_index("inputs.throttle"), unit(*t) * 100);
  if (const auto b = v.get("Brake")) out.set(channel_index("inputs.brake"), unit(*b) * 100);
  // Reversed because the game's clutch is 1 when engaged, with the pedal up, while the channel
  // measures pedal travel: 1 gives 0% and 0.25 gives 75%.
  if (const auto c = v.get("Clutch")) out.set(channel_index("inputs.clutch"), unit(1 - *c) * 100);
  const auto angle = v.get("SteeringWheelAngle");
  const auto max_angle = v.get("SteeringWheelAngleMax");
  // A positive maximum is needed for the division. The sign is flipped for the channel, so 0.5 rad
  // of a 5 rad maximum gives -0.1.
  if (angle && max_angle && *max_angle > 0)
    out.set(channel_index("inputs.steering"), std::clamp(-*angle / *max_angle, -1.0, 1.0));
  out.set(channel_index("flags.absActive"), v.get("BrakeABSactive"));
  out.set(channel_index("engine.waterTemp"), v.get("WaterTemp"));
  out.set(channel_index("engine.oilTemp"), v.get("OilTemp"));
  out.set(channel_index("engine.oilPressure"), v.get("OilPress"));
  out.set(channel_index("fuel.level"), v.get("FuelLevel"));
  // Capacity comes from the session text, not from the value buffer, and a value of zero or less
  // is dropped.
  out.set(channel_index("fuel.capacity"), positive(info.fuel_capacity_l));
  fill_warnings(v, out);
  // The car's own shift-light rpm is preferred; the red line from the session text stands in when
  // it is missing or not positive.
  if (const auto shift = positive(v.get("PlayerCarSLShiftRPM")))
    out.set(channel_index("engine.alertRpmMax"), *shift);
  else
    out.set(channel_index("engine.alertRpmMax"), info.red_line_rpm);
  fill_rev_lights(v, out);
  out.set(channel_index("timing.lapCount"), v.get("Lap"));
  const auto current = v.get("LapCurrentLapTime");
  // Comparing an empty optional with 0 is false, so a missing time stays empty. Zero is kept,
  // since a lap that has just begun has run for 0 ms, whereas the last and best laps below must be
  // above zero.
  out.set(channel_index("timing.currentLapTimeGame"), times(when(current, current >= 0), 1000));
  // Rounding removes the float's error after scaling: 92.4 s is stored as about 92.400002 and
  // becomes 92,400 ms.
  if (const auto last = positive(v.get("LapLastLapTime")))
    out.set(channel_index("timing.lastLap"), std::round(*last * 1000));
  if (const auto best = positive(v.get("LapBestLapTime")))
    out.set(channel_index("timing.bestLap"), std::round(*best * 1000));
  const auto delta = v.get("LapDeltaToBestLap");
  // The delta counts just while the game marks it as usable; -0.25 s then gives -250 ms.
  if (v.on("LapDeltaToBestLap_OK") && delta) out.set(channel_index("delta.game"), *delta * 1000);
  // A negative fraction is treated as no position on the lap, and one above 1 is held at 1.
  if (const auto pct = v.get("LapDistPct"); pct && *pct >= 0)
    out.set(channel_index("timing.lapProgress"), std::min(*pct, 1.0));
  const auto remain = v.get("SessionTimeRemain");
  // Zero, negative times and times at or above the limit leave the channel absent, so the user
  // sees no countdown instead of a misleading one.
  if (remain && *remain > 0 && *remain < kIracingSessionTimeLimitS)
    out.set(channel_index("session.timeRemaining"), *remain * 1000);
  const auto laps = v.get("SessionLapsTotal");
  if (laps && *laps >= 1 && *laps <= kIracingLapCountLimit)
    out.set(channel_index("timing.totalLaps"), *laps);
  // Zero bits still write `kFlagNone`, so "no flag" differs from a missing variable, which writes
  // nothing.
  if (const auto flags = v.get("SessionFlags"))
    out.set(channel_index("session.flag"), session_flag(saturated<std::uint32_t>(*flags)));
  // Position 0 means the car is not classified, so it is passed on as absent.
  out.set(channel_index("race.position"), positive(v.get("PlayerCarPosition")));
  out.set(channel_index("race.classPosition"), positive(v.get("PlayerCarClassPosition")));
  fill_car_count(v, out);
  out.set(channel_index("flags.inPitLane"), v.get("OnPitRoad"));
  if (const auto spot = v.get("CarLeftRight"); spot && *spot >= 0 && *spot <= 6)
    out.set(channel_index("race.carLeftRight"), *spot);
  // Accelerations arrive in m/s² and the channels are in g. Multiplying by the inverse through
  // `times` keeps a missing value empty.
  out.set(channel_index("motion.gLateral"), times(v.get("LatAccel"), 1 / kIracingGravity));
  out.set(channel_index("motion.gLongitudinal"), times(v.get("LongAccel"), 1 / kIracingGravity));
  // The game's reading includes gravity, about 1 g at rest; taking 1 away makes a car at rest read
  // 0.
  if (const auto vert = v.get("VertAccel"))
    out.set(channel_index("motion.gVertical"), *vert / kIracingGravity - 1);
  out.set(channel_index("motion.angularVelocity.x"), v.get("PitchRate"));
  out.set(channel_index("motion.angularVelocity.y"), v.get("YawRate"));
  out.set(channel_index("motion.angularVelocity.z"), v.get("RollRate"));
  if (const auto bias = v.get("dcBrakeBias");
      bias && *bias >= kIracingBrakeBiasMin && *bias <= kIracingBrakeBiasMax)
    out.set(channel_index("car.brakeBias"), *bias);
  out.set(channel_index("car.absLevel"), v.get("dcABS"));
  out.set(channel_index("car.tcLevel"), v.get("dcTractionControl"));
  // Accepts a fraction or a percentage: 0.63 gives 63, exactly 1 gives 100, and 63 stays 63.
  if (const auto battery = v.get("EnergyERSBatteryPct"))
    out.set(channel_index("hybrid.battery"), *battery > 1 ? *battery : *battery * 100);
  if (const auto drs = v.get("DRS_Status")) {
    // The status rises in steps, so active implies allowed: 2 sets `drsAllowed` alone, and 3 sets
    // both.
    out.set(channel_index("flags.drsAllowed"), *drs >= 2 ? 1.0 : 0.0);
    out.set(channel_index("flags.drsActive"), *drs >= 3 ? 1.0 : 0.0);
  }
  out.set(channel_index("session.airTemperature"), v.get("AirTemp"));
  if (const auto rain = v.get("Precipitation"); rain && *rain >= 0 && *rain <= 1)
    out.set(channel_index("weather.rain"), *rain * 100);
  // Maps the seven steps from 1 to 7 onto 0 to 100%: 1 gives 0, 4 gives 50 and 7 gives 100. A
  // value outside them, 0 included, is not written.
  if (const auto wet = v.get("TrackWetness"); wet && *wet >= 1 && *wet <= 7)
    out.set(channel_index("weather.trackWetness"), (*wet - 1) * 100 / 6);
  const auto crew = v.get("TrackTempCrew");
  // Tests whether the crew reading is present, not its size, so a track at 0 degrees does not fall
  // through to `TrackTemp`.
  out.set(channel_index("session.trackTemperature"), crew ? crew : v.get("TrackTemp"));
}

void fill_input(const Vars& v, const IracingSessionInfo& info, const ValueWriter& out,
                model::SessionInput& input) {
  // A missing `IsOnTrack` counts as off the track, and a replay is excluded so that replayed laps
  // do not pass for driven ones.
  input.on_track = v.on("IsOnTrack") && !v.on("IsReplayPlaying");
  if (const auto lap = v.get("Lap")) input.lap_count = saturated<std::int32_t>(*lap);
  if (const auto laps = v.get("SessionLapsTotal"); laps) {
    const std::int32_t total = saturated<std::int32_t>(*laps);
    // An out-of-range lap count becomes 0 in the snapshot, while `fill_scalars` leaves the channel
    // unwritten for the same input.
    input.total_laps = total >= 1 && total <= kIracingLapCountLimit ? total : 0;
  }
  const auto last = positive(v.get("LapLastLapTime"));
  // -1 stands for no last lap; a real one is rounded as for the channel, so the two agree.
  input.last_lap_ms = last ? saturated<std::int32_t>(std::round(*last * 1000)) : -1;
  if (const auto current = v.get("LapCurrentLapTime"); current && *current >= 0)
    input.current_lap_ms = *current * 1000;
  if (const auto car = v.get("PlayerCarIdx")) input.car_code = saturated<std::int32_t>(*car);
  if (const auto fuel = v.get("FuelLevel")) input.fuel_level = static_cast<float>(*fuel);
  if (info.fuel_capacity_l) input.fuel_capacity = static_cast<float>(*info.fuel_capacity_l);
  // Speed and rpm become NaN when missing, unlike the pedals below, whose bytes cannot hold NaN
  // and fall back to 0.
  input.speed = static_cast<float>(v.nan_or("Speed"));
  input.rpm = static_cast<float>(v.nan_or("RPM"));
  input.throttle = pedal_byte(v.get("Throttle"));
  input.brake = pedal_byte(v.get("Brake"));
  // Taken from the channels already written, so the snapshot shares their limits and their
  // usable-delta test instead of repeating them.
  input.lap_fraction = optional_of(out.get(channel_index("timing.lapProgress")));
  input.game_delta_ms = optional_of(out.get(channel_index("delta.game")));
}

// Looks the session up by its number, not by its place in the list. The pointer refers into
// `info`, and null means no such session.
const IracingSession* session_numbered(const IracingSessionInfo& info, std::int32_t num) {
  const auto found = std::find_if(info.sessions.begin(), info.sessions.end(),
                                  [num](const IracingSession& s) { return s.session_num == num; });
  return found == info.sessions.end() ? nullptr : &*found;
}

std::string_view session_kind(std::string_view type) {
  const std::string lower = util::to_lower(type);
  // A substring test catches variants such as "Open Qualify" and "Lone Qualify"; the other kinds
  // need the whole word, so "Offline Testing" gives "unknown".
  if (lower.find("qual") != std::string::npos) return "qualifying";
  if (lower == "practice" || lower == "warmup") return "practice";
  if (lower == "race") return "race";
  return "unknown";
}

void fill_texts(const Vars& v, const IracingSessionInfo& info, std::vector<TextChannel>& meta) {
  // A missing `SessionNum` is read as session 0 here, while `session_is_race` gives no answer in
  // that case.
  const std::int32_t num = saturated<std::int32_t>(v.get("SessionNum").value_or(0));
  if (const IracingSession* session = session_numbered(info, num))
    meta.emplace_back("session.type", session_kind(session->session_type));
  if (!info.player_car_name.empty()) meta.emplace_back("vehicle.carName", info.player_car_name);
  // The sign is checked before the cast, as a negative index would turn into a huge unsigned one.
  if (info.driver_car_idx && *info.driver_car_idx >= 0) {
    const auto idx = static_cast<std::uint64_t>(*info.driver_car_idx);
    const auto player = std::find_if(info.drivers.begin(), info.drivers.end(),
                                     [idx](const IracingDriver& d) { return d.car_idx == idx; });
    if (player != info.drivers.end()) {
      // Trimmed first so that a class name made of spaces counts as none.
      const std::string_view cls = util::trim_white_space(player->class_short_name);
      if (!cls.empty()) meta.emplace_back("vehicle.class", std::string(cls));
    }
  }
  if (!info.track_display_name.empty()) {
    std::string name = info.track_display_name;
    // The layout is added when there is one: "Demo Raceway" with "Grand Prix" gives "Demo Raceway
    // — Grand Prix".
    if (!info.track_config_name.empty()) name += " — " + info.track_config_name;
    meta.emplace_back("session.trackName", std::move(name));
  }
}

// Whether the session is a race: true, false, or none when unknown.
std::optional<bool> session_is_race(const Vars& v, const IracingSessionInfo& info) {
  const auto num = v.get("SessionNum");
  if (!num) return std::nullopt;
  const IracingSession* session = session_numbered(info, saturated<std::int32_t>(*num));
  if (!session) return std::nullopt;
  // The match is on the whole word, ignoring case. The length test comes first and avoids a
  // lower-case copy for longer names.
  return session->session_type.size() == 4 && util::to_lower(session->session_type) == "race";
}

// Builds a row per driver, decides whether the gaps are race gaps, lets `finish_standings`
// complete the list, and then reads the player's gap channels from it. On the early returns before
// that, `frame.standings` stays empty, meaning no field.
void fill_standings(const Vars& v, const IracingVarMap& vars, std::span<const std::uint8_t> buffer,
                    const IracingSessionInfo& info, ValueWriter& out, GameFrame& frame) {
  if (vars.empty() || !v.has("CarIdxPosition") || info.drivers.empty()) return;
  std::optional<double> player_value = v.get("PlayerCarIdx");
  // The session text supplies the player's index when the buffer does not.
  if (!player_value && info.driver_car_idx) player_value = *info.driver_car_idx;
  // Stays empty for a missing or negative index, in which case no car is asked for as the player.
  // The cap below is the largest double under 2^64, so the cast cannot overflow.
  std::optional<std::uint64_t> player;
  if (player_value && *player_value >= 0)
    player = static_cast<std::uint64_t>(std::min(*player_value, 18'446'744'073'709'549'568.0));
  // Holds views of the names inside `info.drivers`, which outlives the set. Drivers without a
  // class are skipped, so a pace car with no class does not make a one-class race look like two.
  std::set<std::string_view> classes;
  for (const IracingDriver& d : info.drivers)
    if (!d.class_short_name.empty()) classes.insert(d.class_short_name);
  const bool multi_class = classes.size() >= 2;

  std::vector<CarStanding> cars;
  cars.reserve(info.drivers.size());
  for (const IracingDriver& d : info.drivers)
    if (auto s = build_iracing_standing(d, vars, buffer, multi_class, player))
      cars.push_back(std::move(*s));
  if (cars.empty()) return;

  RaceFlag mode = RaceFlag::Race;
  const std::optional<bool> race = session_is_race(v, info);
  // An empty optional does not equal false, so an unknown session type goes on to the next branch.
  if (race == false) {
    mode = RaceFlag::NotRace;
  } else if (!race) {
    // With the type unknown, a leader whose gap is exactly 0 is taken as the sign of a race. No
    // car in position 1, an empty gap or another value gives `Unknown`.
    const auto leader = std::find_if(cars.begin(), cars.end(),
                                     [](const CarStanding& s) { return s.position == 1; });
    if (leader == cars.end() || leader->gapMs != 0.0) mode = RaceFlag::Unknown;
  }
  // Outside a known or inferred race the gaps are cleared before `finish_standings` sees the list,
  // so they cannot be passed on as distances to the leader.
  if (mode != RaceFlag::Race)
    for (CarStanding& s : cars) s.gapMs.reset();
  cars = finish_standings(std::move(cars), mode);

  const auto me =
      std::find_if(cars.begin(), cars.end(), [](const CarStanding& s) { return s.player; });
  // Without a player row there is nothing to measure from, so the list is delivered and the gap
  // channels stay absent.
  if (me == cars.end()) {
    frame.standings = std::move(cars);
    return;
  }
  const auto above_zero = [](const std::optional<double>& ms) { return ms && *ms > 0; };
  // The leader has nobody ahead, so both gaps are skipped for position 1.
  if (me->position >= 2) {
    if (above_zero(me->gapMs)) out.set(channel_index("race.gapLeader"), *me->gapMs);
    if (above_zero(me->intervalMs)) out.set(channel_index("race.gapAhead"), *me->intervalMs);
  }
  // The row after the player's is taken as the car behind, which relies on the list being in
  // running order. Its interval is its distance to the player: 1,700 ms there is the player's
  // `race.gapBehind`.
  if (const auto behind = me + 1; behind != cars.end() && above_zero(behind->intervalMs))
    out.set(channel_index("race.gapBehind"), *behind->intervalMs);
  // Moved last, because `me` and `behind` are still read from `cars` above.
  frame.standings = std::move(cars);
}

}  // namespace

GameFrame parse_iracing_memory(const IracingVarMap& vars, std::span<const std::uint8_t> buffer,
                               const IracingSessionInfo& session_info) {
  GameFrame frame;
  const Vars v(vars, buffer);
  // Writes straight into `frame.values`, so the frame must stay in place while the fill functions
  // run.
  ValueWriter out(frame.values);
  // The scaled value is what gets tested, so a time that overflows in milliseconds is left out as
  // well; 1.5 s gives 1,500 ms.
  if (const auto time = v.get("SessionTime"); time && std::isfinite(*time * 1000))
    frame.game_time_ms = *time * 1000;
  fill_scalars(v, session_info, out);
  fill_gear(v, out, frame.input);
  fill_tyres(v, out, frame.input);
  // Must follow `fill_scalars`, or the lap fraction and game delta would still be NaN and reach
  // the snapshot as missing.
  fill_input(v, session_info, out, frame.input);
  fill_texts(v, session_info, frame.meta);
  fill_standings(v, vars, buffer, session_info, out, frame);
  return frame;
}

}  // namespace varnell_core::games::iracing
