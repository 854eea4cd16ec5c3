/*
 * Gives each telemetry channel its number: a constexpr array of dotted ids, where the position of
 * a string is the channel's number, and two lookups from id to position. One lookup runs in the
 * compiler for ids written in the source, so a misspelt id stops the build; the other serves ids
 * that arrive at run time and reports an unknown one as an empty result. Both scan the same array
 * from the front, so they agree on every id. The array's length also sizes the frame's values and
 * the catalogue's span. Everything is constant, so no call has to come first and nothing needs a
 * lock.
 */
#pragma once

// The ids of the 258 telemetry channels in catalogue order. A channel's position here is
// its index in every frame and on every wire (engine events, recordings, peer telemetry),
// so this order is a wire format: never insert, remove or reorder an id. The full
// definitions (labels, units, ranges, provenance) live in channel_catalogue.h and must
// list the same ids in the same order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace varnell_core::normalized {

// Valid positions run from 0 to 257. The same constant sizes kChannelIds, the Values array of a
// frame and the span returned by channel_catalogue, so changing it changes the size of every frame
// as well. It has to move together with the id list: one id too many does not compile, but one too
// few does, because std::array fills the slots left over with empty string views and the compiler
// says nothing.
inline constexpr std::size_t kChannelCount = 258;

// The trailing numbers are for readers only; the compiler does not check them against the real
// positions. Related channels are not always neighbours: "tyres.fl.temperature" is 25 while
// "tyres.fl.tempInner" is 195, so resolve each id instead of adding an offset or assuming a range.
// frame_reading.h does this: its kTyreWear becomes {217, 218, 219, 220} and kBrakeTemperatures
// {222, 223, 224, 225}. Ids must be unique, since both lookups stop at the first match and a
// second copy could never be reached. The views point at string literals, which live as long as
// the program.
inline constexpr std::array<std::string_view, kChannelCount> kChannelIds = {
    "motion.position.x",              // 0
    "motion.position.y",              // 1
    "motion.position.z",              // 2
    "motion.velocity.x",              // 3
    "motion.velocity.y",              // 4
    "motion.velocity.z",              // 5
    "motion.pitch",                   // 6
    "motion.yaw",                     // 7
    "motion.roll",                    // 8
    "motion.orientationNorth",        // 9
    "motion.angularVelocity.x",       // 10
    "motion.angularVelocity.y",       // 11
    "motion.angularVelocity.z",       // 12
    "vehicle.bodyHeight",             // 13
    "vehicle.speed",                  // 14
    "engine.rpm",                     // 15
    "engine.boost",                   // 16
    "engine.oilPressure",             // 17
    "engine.waterTemp",               // 18
    "engine.oilTemp",                 // 19
    "engine.alertRpmMin",             // 20
    "engine.alertRpmMax",             // 21
    "engine.rpmRatio",                // 22
    "fuel.level",                     // 23
    "fuel.capacity",                  // 24
    "tyres.fl.temperature",           // 25
    "tyres.fr.temperature",           // 26
    "tyres.rl.temperature",           // 27
    "tyres.rr.temperature",           // 28
    "wheels.fl.angularVelocity",      // 29
    "wheels.fr.angularVelocity",      // 30
    "wheels.rl.angularVelocity",      // 31
    "wheels.rr.angularVelocity",      // 32
    "tyres.fl.radius",                // 33
    "tyres.fr.radius",                // 34
    "tyres.rl.radius",                // 35
    "tyres.rr.radius",                // 36
    "suspension.fl.height",           // 37
    "suspension.fr.height",           // 38
    "suspension.rl.height",           // 39
    "suspension.rr.height",           // 40
    "session.packetId",               // 41
    "timing.lapCount",                // 42
    "timing.totalLaps",               // 43
    "timing.bestLap",                 // 44
    "timing.lastLap",                 // 45
    "session.dayProgression",         // 46
    "session.startingGridPosition",   // 47
    "session.preRaceCarCount",        // 48
    "transmission.calcMaxSpeed",      // 49
    "transmission.gear",              // 50
    "transmission.suggestedGear",     // 51
    "transmission.topSpeedRaw",       // 52
    "transmission.gearRatio1",        // 53
    "transmission.gearRatio2",        // 54
    "transmission.gearRatio3",        // 55
    "transmission.gearRatio4",        // 56
    "transmission.gearRatio5",        // 57
    "transmission.gearRatio6",        // 58
    "transmission.gearRatio7",        // 59
    "transmission.gearRatio8",        // 60
    "transmission.clutchGearboxRpm",  // 61
    "transmission.clutchEngagement",  // 62
    "inputs.throttle",                // 63
    "inputs.brake",                   // 64
    "inputs.throttleRaw",             // 65
    "inputs.brakeRaw",                // 66
    "inputs.clutch",                  // 67
    "road.planeX",                    // 68
    "road.planeY",                    // 69
    "road.planeZ",                    // 70
    "road.planeDistance",             // 71
    "vehicle.carCode",                // 72
    "vehicle.carName",                // 73
    "vehicle.manufacturer",           // 74
    "vehicle.powertrainHint",         // 75
    "flags.onTrack",                  // 76
    "flags.paused",                   // 77
    "flags.loading",                  // 78
    "flags.inGear",                   // 79
    "flags.hasTurbo",                 // 80
    "flags.revLimitAlert",            // 81
    "flags.handbrake",                // 82
    "flags.lights",                   // 83
    "flags.highBeam",                 // 84
    "flags.lowBeam",                  // 85
    "flags.asmActive",                // 86
    "flags.tcsActive",                // 87
    "steering.wheelRotation",         // 88
    "steering.angularVelocity",       // 89
    "motion.sway",                    // 90
    "motion.heave",                   // 91
    "motion.surge",                   // 92
    "inputs.throttleFiltered",        // 93
    "inputs.brakeFiltered",           // 94
    "extended.torqueVector.fl",       // 95
    "extended.torqueVector.fr",       // 96
    "extended.torqueVector.rl",       // 97
    "extended.torqueVector.rr",       // 98
    "extended.energyRecovery",        // 99
    "surface.fl",                     // 100
    "surface.fr",                     // 101
    "surface.rl",                     // 102
    "surface.rr",                     // 103
    "timing.currentLapTimeGame",      // 104
    "steering.wheelAngle.fl",         // 105
    "steering.wheelAngle.fr",         // 106
    "vehicle.wheelbase",              // 107
    "vehicle.category",               // 108
    "fuel.percent",                   // 109
    "fuel.usedThisLap",               // 110
    "fuel.usedLastLap",               // 111
    "fuel.avgAll",                    // 112
    "fuel.avg3",                      // 113
    "fuel.avg5",                      // 114
    "fuel.avgRolling",                // 115
    "fuel.lapsRemaining",             // 116
    "fuel.timeRemaining",             // 117
    "fuel.requiredToFinish",          // 118
    "fuel.projectedAtFinish",         // 119
    "fuel.surplusLaps",               // 120
    "fuel.deficitLiters",             // 121
    "fuel.deficitLaps",               // 122
    "fuel.targetPerLap",              // 123
    "fuel.trend",                     // 124
    "session.raceLapsRemaining",      // 125
    "wheels.fl.linearSpeed",          // 126
    "wheels.fr.linearSpeed",          // 127
    "wheels.rl.linearSpeed",          // 128
    "wheels.rr.linearSpeed",          // 129
    "tyres.fl.slip",                  // 130
    "tyres.fr.slip",                  // 131
    "tyres.rl.slip",                  // 132
    "tyres.rr.slip",                  // 133
    "tyres.slipFrontAvg",             // 134
    "tyres.slipRearAvg",              // 135
    "tyres.slipLeftRightDiff",        // 136
    "tyres.slipAvg",                  // 137
    "alerts.wheelspin",               // 138
    "alerts.lockup",                  // 139
    "motion.gLateral",                // 140
    "motion.gLongitudinal",           // 141
    "motion.gVertical",               // 142
    "suspension.frontAvg",            // 143
    "suspension.rearAvg",             // 144
    "suspension.leftAvg",             // 145
    "suspension.rightAvg",            // 146
    "suspension.frontRearDiff",       // 147
    "suspension.leftRightDiff",       // 148
    "road.banking",                   // 149
    "road.inclination",               // 150
    "inputs.fullThrottlePctRolling",  // 151
    "inputs.brakingPctRolling",       // 152
    "inputs.coastingPctRolling",      // 153
    "inputs.fullThrottlePctLap",      // 154
    "inputs.brakingPctLap",           // 155
    "inputs.coastingPctLap",          // 156
    "inputs.throttleDuration",        // 157
    "inputs.brakeDuration",           // 158
    "timing.currentLapTime",          // 159
    "timing.lastVsBest",              // 160
    "delta.live",                     // 161
    "delta.trend",                    // 162
    "timing.predictedLap",            // 163
    "timing.referenceLap",            // 164
    "timing.sessionBest",             // 165
    "timing.theoreticalBest",         // 166
    "timing.lapProgress",             // 167
    "timing.lapDistance",             // 168
    "timing.lapsCompleted",           // 169
    "timing.sector",                  // 170
    "timing.sectorTime",              // 171
    "timing.lastSectorTime",          // 172
    "timing.bestSectorTime",          // 173
    "timing.sectorDelta",             // 174
    "timing.lapConsistency",          // 175
    "timing.rollingAvgLap",           // 176
    "alerts.offTrackSurface",         // 177
    "session.state",                  // 178
    "session.trackName",              // 179
    "race.position",                  // 180
    "race.classPosition",             // 181
    "race.carCount",                  // 182
    "race.carLeftRight",              // 183
    "race.gapAhead",                  // 184
    "race.gapBehind",                 // 185
    "race.gapLeader",                 // 186
    "session.flag",                   // 187
    "session.timeRemaining",          // 188
    "session.airTemperature",         // 189
    "session.trackTemperature",       // 190
    "weather.rain",                   // 191
    "weather.rainIn10",               // 192
    "weather.rainIn30",               // 193
    "weather.trackWetness",           // 194
    "tyres.fl.tempInner",             // 195
    "tyres.fl.tempMiddle",            // 196
    "tyres.fl.tempOuter",             // 197
    "tyres.fr.tempInner",             // 198
    "tyres.fr.tempMiddle",            // 199
    "tyres.fr.tempOuter",             // 200
    "tyres.rl.tempInner",             // 201
    "tyres.rl.tempMiddle",            // 202
    "tyres.rl.tempOuter",             // 203
    "tyres.rr.tempInner",             // 204
    "tyres.rr.tempMiddle",            // 205
    "tyres.rr.tempOuter",             // 206
    "flags.inPitLane",                // 207
    "flags.pitLimiter",               // 208
    "flags.drsAllowed",               // 209
    "flags.drsActive",                // 210
    "flags.absActive",                // 211
    "inputs.steering",                // 212
    "tyres.fl.pressure",              // 213
    "tyres.fr.pressure",              // 214
    "tyres.rl.pressure",              // 215
    "tyres.rr.pressure",              // 216
    "tyres.fl.wear",                  // 217
    "tyres.fr.wear",                  // 218
    "tyres.rl.wear",                  // 219
    "tyres.rr.wear",                  // 220
    "tyres.compound",                 // 221
    "brakes.fl.temperature",          // 222
    "brakes.fr.temperature",          // 223
    "brakes.rl.temperature",          // 224
    "brakes.rr.temperature",          // 225
    "car.brakeBias",                  // 226
    "car.tcLevel",                    // 227
    "car.absLevel",                   // 228
    "car.engineMap",                  // 229
    "hybrid.ersStore",                // 230
    "hybrid.ersMode",                 // 231
    "hybrid.battery",                 // 232
    "damage.frontWingLeft",           // 233
    "damage.frontWingRight",          // 234
    "damage.rearWing",                // 235
    "damage.floor",                   // 236
    "damage.diffuser",                // 237
    "damage.sidepod",                 // 238
    "damage.engineWear",              // 239
    "damage.gearboxWear",             // 240
    "delta.game",                     // 241
    "timing.estimatedLapGame",        // 242
    "fuel.lapsRemainingGame",         // 243
    "fuel.perLapGame",                // 244
    "engine.revLights",               // 245
    "connection.state",               // 246
    "connection.packetRate",          // 247
    "connection.packetsReceived",     // 248
    "connection.lastPacketAge",       // 249
    "connection.packetLoss",          // 250
    "connection.heartbeatAge",        // 251
    "connection.packetType",          // 252
    "connection.psIp",                // 253
    "session.source",                 // 254
    "session.recording",              // 255
    "replay.position",                // 256
    "replay.duration",                // 257
};

// The position of a channel id known at compile time. An unknown id does not compile:
// `channel_index("motion.position.x")` is 0.
consteval std::size_t channel_index(std::string_view id) {
  // The scan runs inside the compiler, so a call leaves just a number in the program however far
  // down the list the id stands. For "tyres.fl.pressure" it passes positions 0 to 212 and returns
  // 213. Comparing string views needs equal length and equal characters, so "motion.position" does
  // not match "motion.position.x". A returned position is below kChannelCount, which lets callers
  // index a full Values array with it unchecked; a span that may be shorter still needs a bounds
  // check, as present() in frame_reading.h makes.
  for (std::size_t i = 0; i < kChannelCount; ++i)
    if (kChannelIds[i] == id) return i;
  // Reached only when no id matched. Because the function is consteval, each call has to be a
  // constant expression, and evaluating a throw is not one, so a call such as
  // channel_index("tyres.fl.Wear") is rejected for its capital letter. For a known id the loop
  // returns first and the throw is never evaluated, which is why its presence here does no harm.
  // Nothing is thrown while the program runs, so callers need no handler. An id that is not a
  // compile-time constant cannot be passed at all; find_channel takes those.
  throw "unknown channel id";  // not a constant expression: the call fails to compile
}

// The position of a channel id read at run time (exact, case-sensitive match), or
// nullopt for an unknown id. A linear scan: callers resolving many ids keep the result.
constexpr std::optional<std::size_t> find_channel(std::string_view id) {
  // The same comparison as in channel_index, but constexpr, so it can run with text that is known
  // only while the program runs. The cost depends on the position: "motion.position.x" is found at
  // the first comparison, while "replay.duration" and any unknown id take all 258. Nothing is
  // allocated or stored between calls, so threads may call it at the same time. Positions do not
  // change while the program runs, so a result that was resolved once stays valid.
  for (std::size_t i = 0; i < kChannelCount; ++i)
    if (kChannelIds[i] == id) return i;
  // An unknown id is an ordinary outcome here, not an error, so it needs a result that no channel
  // can have. Zero would not do, as it is the position of "motion.position.x"; for the same reason
  // callers must test whether the optional holds a value, not whether the position is nonzero.
  // Text is neither trimmed nor changed in case, so "Engine.rpm" ends here although "engine.rpm"
  // is 15. Reading the empty optional with * is undefined behaviour, so check before indexing a
  // frame.
  return std::nullopt;
}

}  // namespace varnell_core::normalized
