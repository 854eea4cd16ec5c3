// The channel catalogue table: every field of every channel in one place. This table is
// a wire format (positions index every frame, ids name channels in stored documents):
// append nothing, reorder nothing. The web interface's copy is generated from it by
// `varnell-devtools gen-registry`.
#include "normalized/channel_catalogue.h"

#include <array>
#include <cassert>

namespace varnell_core::normalized {
namespace {

// Short names for the enum values keep the positional columns of a row on one line; they add no
// values of their own. Direct marks a value that the game sends, which is not the same as an
// unconverted one. Boost at position 16 is the sent value minus 1, so 1.5 becomes 0.5 bar, and
// throttle at position 63 is the byte divided by 255 and multiplied by 100, so 51 becomes 20
// percent. The calculated top speed at position 49 is sent in km/h and held in m/s, so 360 becomes
// 100.
constexpr auto kDirect = ChannelProvenance::Direct;
// Derived rows carry a formula as text for readers; nothing in the table evaluates it, so a change
// to the calculation needs a matching change here. Formulas name their inputs by id and often
// build on each other. With 20 laps in total, lap 9 and progress 0, session.raceLapsRemaining is
// 20 − 9 + 1 − 0 = 12. With 25 litres left and 2.5 litres per lap, the fuel lasts 10 laps, the
// finish needs 30 litres, the projection is −5 litres, the surplus is −2 laps and the deficits are
// 5 litres and 2 laps.
constexpr auto kDerived = ChannelProvenance::Derived;
// System rows describe the program and its connection instead of the car: the track name at
// position 179 and the connection, source, recording and replay rows from 246 to 257. They carry
// no formula, and is_direct answers false for them just as it does for derived rows. Code that
// needs to tell these two groups apart has to read the provenance itself.
constexpr auto kSystem = ChannelProvenance::System;
// The layout column names the packet layout a channel needs. Layout A is also the entry for rows
// that read nothing from a packet, such as connection.state or session.recording, so it cannot be
// taken as proof that a value comes out of one. Provenance answers that question, and the two
// columns have to be read together.
constexpr auto kA = kLayoutA;
// Layout B is required by the five rows at positions 88 to 92: the steering wheel's angle and
// rate, then sway, heave and surge. The last three have an empty unit because they are passed on
// as the game reports them, so they must not be mixed with the G channels at 140 to 142, which are
// computed from speed and rotation and divided by 9.80665.
constexpr auto kB = kLayoutB;
// Layout ~ is required by positions 93 to 99: filtered pedals, torque vectoring and energy
// recovery. The filtered pedals are separate channels from inputs.throttle and inputs.brake and
// may differ from them while an assist intervenes. The pedal shares at 151 to 156 and the lockup
// rule speak of throttle and brake, not of the filtered pair.
constexpr auto kTilde = kLayoutTilde;
// Layout C is required by positions 100 to 107 and by the derived alerts.offTrackSurface at 177.
// That last row shows the rule for derived channels: its inputs are the four wheel surfaces, which
// need layout C, so the result needs it too. A derived row entered with a lower layout than its
// inputs would promise a value that cannot be computed.
constexpr auto kC = kLayoutC;
constexpr auto kNumber = ChannelKind::Number;
// Bool channels hold 1 or 0 as their value and leave the label list empty, so a reader learns how
// to show them from the kind alone. Some are sent flags and others are rules over several
// channels. alerts.lockup needs speed above the dead zone, brake above 10 percent and a tyre slip
// below the lockup threshold, all at once, so a brake at 8 percent gives 0 whatever the tyres do.
constexpr auto kBool = ChannelKind::Bool;
// Enum rows are the ones that pass a label array in the last column; rows of other kinds pass {}.
// The pair has to be kept together, since the value is an index that means nothing without its
// labels. For vehicle.powertrainHint a fuel capacity of 60 gives value 1, FUEL_TANK, and a
// capacity of 0 gives value 2, NO_FUEL_TANK. race.carLeftRight is entered as a number without
// labels although it describes a choice, so it has no text to look up.
constexpr auto kEnum = ChannelKind::Enum;
// Time rows are in milliseconds throughout. Most are durations, but session.dayProgression is a
// clock reading counted from midnight, so 12:30 is 45000000. Times and the differences that change
// them have different kinds: timing.predictedLap is a time built from timing.referenceLap, also a
// time, and delta.live, a number, so 90000 with a delta of −250 gives 89750.
constexpr auto kTime = ChannelKind::Time;
// Text rows hold a place in the table although their content travels outside the frame's values:
// car name, manufacturer, car category, track name, tyre compound and console address. The place
// is still needed, because positions are shared with the id list and removing such a row would
// shift each one after it. Code that reads numbers by position must expect nothing usable at these
// places.
constexpr auto kText = ChannelKind::Text;
// The verification column rates how well the reading of a value is supported, not whether a given
// sample is right. It is independent of the layout and of provenance, and a row can be verified
// and still be absent at run time, as timing.bestLap is while the game has no best lap.
constexpr auto kVerified = ChannelVerification::Verified;
// Single source marks a reading that rests on one outside source or on which sources disagree, as
// with the four orientation floats at positions 6 to 9. Those are passed on unconverted, so code
// that treats them as angles takes one of two readings. The rating applies to single rows and not
// to families: gear ratios 1 to 7 are verified and gear ratio 8 is not. The rows that carry it are
// direct ones.
constexpr auto kSingleSource = ChannelVerification::SingleSource;

// Enum labels in value order (a channel's value is the index).
constexpr std::string_view kPowertrainLabels[] = {"UNKNOWN", "FUEL_TANK", "NO_FUEL_TANK"};
// Shared by the four wheel rows at positions 100 to 103, which come in the order front left, front
// right, rear left, rear right. The order of the labels also splits the track from its
// surroundings: 1 and 2 are tarmac and kerb, 3 to 6 are dirt, grass, sand and snow, the surfaces
// that alerts.offTrackSurface counts. One wheel at 4 is enough to set that alert, while a wheel at
// 2 is not. Value 0 is an unknown surface and is not among the surfaces that the alert names.
constexpr std::string_view kSurfaceLabels[] = {"UNKNOWN", "TARMAC", "KERB", "DIRT",
                                               "GRASS",   "SAND",   "SNOW"};
// Used by session.state, which is derived from the flags and the lap counter. Value 4 means that a
// timed lap runs, and value 3 that the car is on track without one, so a test for driving has to
// accept both. PAUSED at 2 is a state of its own and hides which of the two applied before the
// pause.
constexpr std::string_view kSessionStateLabels[] = {"WAITING", "LOADING", "PAUSED", "ON_TRACK",
                                                    "LAP_RUNNING"};
// Ten labels, values 0 to 9, for session.flag. The order is not a scale of severity: BLUE at 4 and
// WHITE at 5 come after DOUBLE_YELLOW at 3, and CHECKERED at 6 comes before RED at 7. Compare with
// single values and not with ranges. NONE at 0 is a real value meaning that no flag is shown,
// which differs from GREEN at 1.
constexpr std::string_view kFlagLabels[] = {"NONE",       "GREEN", "YELLOW",    "DOUBLE_YELLOW",
                                            "BLUE",       "WHITE", "CHECKERED", "RED",
                                            "SAFETY_CAR", "BLACK"};
// Used by hybrid.ersMode alone. NONE at 0 is a deployment mode in its own right, so a zero here is
// a reading and must not be taken for a missing one. The energy left in the store is a separate
// channel, hybrid.ersStore, in percent.
constexpr std::string_view kErsModeLabels[] = {"NONE", "MEDIUM", "HOTLAP", "OVERTAKE"};
// Eight labels, values 0 to 7, for connection.state. The values do not grow with progress:
// CONNECTED is 3 and PACKETS_RECEIVED is 7, with the failures DECRYPTION_ERROR, UDP_PORT_BUSY and
// CONNECTION_LOST at 4, 5 and 6 between them. A test such as "at least 3" would therefore count
// the failures as connected. New states belong at the end, since a label put in the middle would
// rename the values behind it in data already stored.
constexpr std::string_view kConnectionStateLabels[] = {
    "DISCONNECTED",     "CONNECTING",    "WAITING_FOR_GAME", "CONNECTED",
    "DECRYPTION_ERROR", "UDP_PORT_BUSY", "CONNECTION_LOST",  "PACKETS_RECEIVED"};
// The only place where layout ~ is shown as a tilde.
constexpr std::string_view kPacketTypeLabels[] = {"NONE", "A", "B", "~", "C"};
// Used by session.source. Value 1 is live data, and 2 and 3 are replay and demo, so a plain test
// for non-zero means that some source is active and not that a game is connected. Recording has
// its own channel, session.recording, and is not a source.
constexpr std::string_view kSourceLabels[] = {"NONE", "LIVE", "REPLAY", "DEMO"};

// id, label, labelPt, category, unit, min, max, provenance, requires, kind, verification,
// smoothable, description, formula, enumLabels.
// clang-format off
constexpr std::array<ChannelDef, kChannelCount> kCatalogue = {{
    {"motion.position.x", "Position X", "Posição X",
     "Motion", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "X coordinate of the car in the game's world frame, in metres. Horizontal plane (x, "
     "z) is what track maps use.",
     {}, {}},  // 0
    {"motion.position.y", "Position Y", "Posição Y",
     "Motion", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Y coordinate of the car in the game's world frame, in metres. Vertical axis.",
     {}, {}},  // 1
    {"motion.position.z", "Position Z", "Posição Z",
     "Motion", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Z coordinate of the car in the game's world frame, in metres. Horizontal plane (x, "
     "z) is what track maps use.",
     {}, {}},  // 2
    {"motion.velocity.x", "Velocity X", "Velocidade X",
     "Motion", "m/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "X component of the car's velocity in the game's world frame, in m/s.",
     {}, {}},  // 3
    {"motion.velocity.y", "Velocity Y", "Velocidade Y",
     "Motion", "m/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Y component of the car's velocity in the game's world frame, in m/s.",
     {}, {}},  // 4
    {"motion.velocity.z", "Velocity Z", "Velocidade Z",
     "Motion", "m/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Z component of the car's velocity in the game's world frame, in m/s.",
     {}, {}},  // 5
    {"motion.pitch", "Pitch", "Arfagem",
     "Motion", "", -1.0, 1.0, kDirect, kA, kNumber, kSingleSource, false,
     "First of the four orientation floats of the packet (offset 0x1C), read as pitch. "
     "Outside sources read the four floats at offsets 0x1C-0x28 either as pitch, yaw, roll "
     "and orientation relative to north, or as the x, y, z, w components of a rotation "
     "quaternion; the value is passed on unconverted.",
     {}, {}},  // 6
    {"motion.yaw", "Yaw", "Guinada",
     "Motion", "", -1.0, 1.0, kDirect, kA, kNumber, kSingleSource, false,
     "Second orientation float of the packet (offset 0x20), read as yaw. Outside sources "
     "read the four floats at offsets 0x1C-0x28 either as pitch, yaw, roll and orientation "
     "relative to north, or as the x, y, z, w components of a rotation quaternion; the "
     "value is passed on unconverted.",
     {}, {}},  // 7
    {"motion.roll", "Roll", "Rolagem",
     "Motion", "", -1.0, 1.0, kDirect, kA, kNumber, kSingleSource, false,
     "Third orientation float of the packet (offset 0x24), read as roll. Outside sources "
     "read the four floats at offsets 0x1C-0x28 either as pitch, yaw, roll and orientation "
     "relative to north, or as the x, y, z, w components of a rotation quaternion; the "
     "value is passed on unconverted.",
     {}, {}},  // 8
    {"motion.orientationNorth", "Orientation to north", "Orientação ao norte",
     "Motion", "", 0.0, 1.0, kDirect, kA, kNumber, kSingleSource, false,
     "Fourth orientation float of the packet (offset 0x28), read as orientation relative "
     "to north (1.0 = north, 0.0 = south). Outside sources read the four floats at offsets "
     "0x1C-0x28 either as pitch, yaw, roll and orientation relative to north, or as the x, "
     "y, z, w components of a rotation quaternion; the value is passed on unconverted.",
     {}, {}},  // 9
    {"motion.angularVelocity.x", "Angular velocity X", "Velocidade angular X",
     "Motion", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Rotation rate of the car body about its X axis, in rad/s.",
     {}, {}},  // 10
    {"motion.angularVelocity.y", "Angular velocity Y", "Velocidade angular Y",
     "Motion", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Rotation rate of the car body about its Y axis, in rad/s.",
     {}, {}},  // 11
    {"motion.angularVelocity.z", "Angular velocity Z", "Velocidade angular Z",
     "Motion", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Rotation rate of the car body about its Z axis, in rad/s.",
     {}, {}},  // 12
    {"vehicle.bodyHeight", "Body height", "Altura da carroceria",
     "Vehicle", "m", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Height of the car body above the road, in metres.",
     {}, {}},  // 13
    {"vehicle.speed", "Speed", "Velocidade",
     "Speed", "m/s", 0.0, 95.0, kDirect, kA, kNumber, kVerified, true,
     "Speed of the car, in m/s (displays convert to km/h or mph).",
     {}, {}},  // 14
    {"engine.rpm", "Engine RPM", "Rotação do motor",
     "RPM", "rpm", 0.0, 9000.0, kDirect, kA, kNumber, kVerified, true,
     "Engine speed in revolutions per minute.",
     {}, {}},  // 15
    {"engine.boost", "Boost", "Pressão do turbo",
     "Engine", "bar", -1.0, 3.0, kDirect, kA, kNumber, kVerified, true,
     "Turbo boost pressure in bar; negative values are vacuum. The game sends the value "
     "offset by +1.",
     "raw − 1", {}},  // 16
    {"engine.oilPressure", "Oil pressure", "Pressão do óleo",
     "Engine", "bar", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Engine oil pressure, in bar.",
     {}, {}},  // 17
    {"engine.waterTemp", "Water temperature", "Temperatura da água",
     "Engine", "°C", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Engine coolant temperature, in °C.",
     {}, {}},  // 18
    {"engine.oilTemp", "Oil temperature", "Temperatura do óleo",
     "Engine", "°C", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Engine oil temperature, in °C.",
     {}, {}},  // 19
    {"engine.alertRpmMin", "Rev alert start", "Início do alerta de giro",
     "RPM", "rpm", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Engine speed at which the game's shift indicator starts lighting, in rpm.",
     {}, {}},  // 20
    {"engine.alertRpmMax", "Rev alert end", "Fim do alerta de giro",
     "RPM", "rpm", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Engine speed at which the game's shift indicator is fully lit, in rpm; the reference "
     "of the rpm ratio.",
     {}, {}},  // 21
    {"engine.rpmRatio", "RPM ratio", "Proporção de rotação",
     "RPM", "ratio", 0.0, 1.1, kDerived, kA, kNumber, kVerified, false,
     "Engine speed relative to the game's upper rev alert; 1.0 is the shift point.",
     "engine.rpm / engine.alertRpmMax (absent when the maximum is 0 or less)", {}},  // 22
    {"fuel.level", "Fuel level", "Nível de combustível",
     "Fuel", "L", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Fuel in the tank, in litres (for electric cars the game's charge value).",
     {}, {}},  // 23
    {"fuel.capacity", "Fuel capacity", "Capacidade do tanque",
     "Fuel", "L", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Size of the fuel tank, in litres; 0 for cars without a fuel tank.",
     {}, {}},  // 24
    {"tyres.fl.temperature", "Tyre temperature FL", "Temperatura pneu DE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Surface temperature of the front-left tyre, in °C.",
     {}, {}},  // 25
    {"tyres.fr.temperature", "Tyre temperature FR", "Temperatura pneu DD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Surface temperature of the front-right tyre, in °C.",
     {}, {}},  // 26
    {"tyres.rl.temperature", "Tyre temperature RL", "Temperatura pneu TE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Surface temperature of the rear-left tyre, in °C.",
     {}, {}},  // 27
    {"tyres.rr.temperature", "Tyre temperature RR", "Temperatura pneu TD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Surface temperature of the rear-right tyre, in °C.",
     {}, {}},  // 28
    {"wheels.fl.angularVelocity", "Wheel rotation FL", "Rotação da roda DE",
     "Tires", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rotation rate of the front-left wheel, in rad/s.",
     {}, {}},  // 29
    {"wheels.fr.angularVelocity", "Wheel rotation FR", "Rotação da roda DD",
     "Tires", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rotation rate of the front-right wheel, in rad/s.",
     {}, {}},  // 30
    {"wheels.rl.angularVelocity", "Wheel rotation RL", "Rotação da roda TE",
     "Tires", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rotation rate of the rear-left wheel, in rad/s.",
     {}, {}},  // 31
    {"wheels.rr.angularVelocity", "Wheel rotation RR", "Rotação da roda TD",
     "Tires", "rad/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rotation rate of the rear-right wheel, in rad/s.",
     {}, {}},  // 32
    {"tyres.fl.radius", "Tyre radius FL", "Raio do pneu DE",
     "Tires", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rolling radius of the front-left tyre, in metres.",
     {}, {}},  // 33
    {"tyres.fr.radius", "Tyre radius FR", "Raio do pneu DD",
     "Tires", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rolling radius of the front-right tyre, in metres.",
     {}, {}},  // 34
    {"tyres.rl.radius", "Tyre radius RL", "Raio do pneu TE",
     "Tires", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rolling radius of the rear-left tyre, in metres.",
     {}, {}},  // 35
    {"tyres.rr.radius", "Tyre radius RR", "Raio do pneu TD",
     "Tires", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Rolling radius of the rear-right tyre, in metres.",
     {}, {}},  // 36
    {"suspension.fl.height", "Suspension height FL", "Altura da suspensão DE",
     "Suspension", "m", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Ride height at the front-left suspension, in metres.",
     {}, {}},  // 37
    {"suspension.fr.height", "Suspension height FR", "Altura da suspensão DD",
     "Suspension", "m", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Ride height at the front-right suspension, in metres.",
     {}, {}},  // 38
    {"suspension.rl.height", "Suspension height RL", "Altura da suspensão TE",
     "Suspension", "m", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Ride height at the rear-left suspension, in metres.",
     {}, {}},  // 39
    {"suspension.rr.height", "Suspension height RR", "Altura da suspensão TD",
     "Suspension", "m", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Ride height at the rear-right suspension, in metres.",
     {}, {}},  // 40
    {"session.packetId", "Packet id", "Id do pacote",
     "Diagnostics", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Sequence number of the game's telemetry packet; gaps show lost packets.",
     {}, {}},  // 41
    {"timing.lapCount", "Lap", "Volta",
     "Timing", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Current lap number as the game counts it; 0 before the first lap starts.",
     {}, {}},  // 42
    {"timing.totalLaps", "Total laps", "Total de voltas",
     "Timing", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Laps of the race; 0 for races over time and free sessions.",
     {}, {}},  // 43
    {"timing.bestLap", "Best lap", "Melhor volta",
     "Timing", "ms", {}, {}, kDirect, kA, kTime, kVerified, false,
     "Best lap time reported by the game, in ms; absent when the game has none.",
     {}, {}},  // 44
    {"timing.lastLap", "Last lap", "Última volta",
     "Timing", "ms", {}, {}, kDirect, kA, kTime, kVerified, false,
     "Last completed lap time reported by the game, in ms; absent when the game has none.",
     {}, {}},  // 45
    {"session.dayProgression", "Time of day", "Hora do dia",
     "Session", "ms", {}, {}, kDirect, kA, kTime, kVerified, false,
     "Time of day on the track, in ms since midnight.",
     {}, {}},  // 46
    {"session.startingGridPosition", "Starting grid position", "Posição de largada",
     "Session", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Grid position before the start of a race; absent after the start (not a live "
     "position).",
     {}, {}},  // 47
    {"session.preRaceCarCount", "Cars on the grid", "Carros no grid",
     "Session", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Number of cars before the start of a race; absent after the start.",
     {}, {}},  // 48
    {"transmission.calcMaxSpeed", "Calculated top speed", "Velocidade máxima calculada",
     "Transmission", "m/s", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Top speed computed by the game from the gearing, in m/s (the game sends km/h).",
     {}, {}},  // 49
    {"transmission.gear", "Gear", "Marcha",
     "Gear", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Current gear; 0 is neutral or reverse.",
     {}, {}},  // 50
    {"transmission.suggestedGear", "Suggested gear", "Marcha sugerida",
     "Gear", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Gear the game suggests for the next corner; absent when it suggests none.",
     {}, {}},  // 51
    {"transmission.topSpeedRaw", "Transmission top speed", "Velocidade máxima da transmissão",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "The game's transmission top-speed value, unconverted.",
     {}, {}},  // 52
    {"transmission.gearRatio1", "Gear ratio 1", "Relação da 1ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 1; absent when the car has no such gear.",
     {}, {}},  // 53
    {"transmission.gearRatio2", "Gear ratio 2", "Relação da 2ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 2; absent when the car has no such gear.",
     {}, {}},  // 54
    {"transmission.gearRatio3", "Gear ratio 3", "Relação da 3ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 3; absent when the car has no such gear.",
     {}, {}},  // 55
    {"transmission.gearRatio4", "Gear ratio 4", "Relação da 4ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 4; absent when the car has no such gear.",
     {}, {}},  // 56
    {"transmission.gearRatio5", "Gear ratio 5", "Relação da 5ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 5; absent when the car has no such gear.",
     {}, {}},  // 57
    {"transmission.gearRatio6", "Gear ratio 6", "Relação da 6ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 6; absent when the car has no such gear.",
     {}, {}},  // 58
    {"transmission.gearRatio7", "Gear ratio 7", "Relação da 7ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ratio of gear 7; absent when the car has no such gear.",
     {}, {}},  // 59
    {"transmission.gearRatio8", "Gear ratio 8", "Relação da 8ª marcha",
     "Transmission", "", {}, {}, kDirect, kA, kNumber, kSingleSource, false,
     "Ratio of gear 8; absent when the car has no such gear.",
     {}, {}},  // 60
    {"transmission.clutchGearboxRpm", "Gearbox RPM", "Rotação do câmbio",
     "Transmission", "rpm", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Rotation speed after the clutch, on the gearbox side, in rpm.",
     {}, {}},  // 61
    {"transmission.clutchEngagement", "Clutch engagement", "Acoplamento da embreagem",
     "Transmission", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "How far the clutch is engaged, in percent (100 = fully engaged).",
     {}, {}},  // 62
    {"inputs.throttle", "Throttle", "Acelerador",
     "Inputs", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Throttle pedal position, in percent.",
     "raw / 255 × 100", {}},  // 63
    {"inputs.brake", "Brake", "Freio",
     "Inputs", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Brake pedal position, in percent.",
     "raw / 255 × 100", {}},  // 64
    {"inputs.throttleRaw", "Throttle (raw)", "Acelerador (bruto)",
     "Inputs", "", 0.0, 255.0, kDirect, kA, kNumber, kVerified, false,
     "Throttle byte as the game sends it, 0-255.",
     {}, {}},  // 65
    {"inputs.brakeRaw", "Brake (raw)", "Freio (bruto)",
     "Inputs", "", 0.0, 255.0, kDirect, kA, kNumber, kVerified, false,
     "Brake byte as the game sends it, 0-255.",
     {}, {}},  // 66
    {"inputs.clutch", "Clutch", "Embreagem",
     "Inputs", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Clutch pedal position, in percent.",
     {}, {}},  // 67
    {"road.planeX", "Road plane X", "Plano da pista X",
     "Road", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "X component of the normal of the road plane under the car.",
     {}, {}},  // 68
    {"road.planeY", "Road plane Y", "Plano da pista Y",
     "Road", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Y component of the normal of the road plane under the car.",
     {}, {}},  // 69
    {"road.planeZ", "Road plane Z", "Plano da pista Z",
     "Road", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Z component of the normal of the road plane under the car.",
     {}, {}},  // 70
    {"road.planeDistance", "Road plane distance", "Distância ao plano da pista",
     "Road", "m", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Distance from the car to the road plane, in metres.",
     {}, {}},  // 71
    {"vehicle.carCode", "Car code", "Código do carro",
     "Vehicle", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "The game's numeric code of the car.",
     {}, {}},  // 72
    {"vehicle.carName", "Car", "Carro",
     "Vehicle", "", {}, {}, kDerived, kA, kText, kVerified, false,
     "Name of the car (text; travels outside the frame's values). For GT7 the car "
     "catalogue's name for the car code, or \"Unknown Car — ID \" and the code for an "
     "unknown code.",
     "the car catalogue's name for vehicle.carCode", {}},  // 73
    {"vehicle.manufacturer", "Manufacturer", "Fabricante",
     "Vehicle", "", {}, {}, kDerived, kA, kText, kVerified, false,
     "Maker of the car (text; travels outside the frame's values).",
     "the car catalogue's maker for vehicle.carCode", {}},  // 74
    {"vehicle.powertrainHint", "Powertrain indication", "Indicação do trem de força",
     "Vehicle", "", {}, {}, kDerived, kA, kEnum, kVerified, false,
     "Whether the car has a fuel tank (combustion or hybrid) or none (electric), judged "
     "from the fuel capacity; absent when the capacity proves nothing.",
     "fuel.capacity > 0 → fuel tank (combustion or hybrid); fuel.capacity = 0 → no fuel "
     "tank (electric); else unknown", kPowertrainLabels},  // 75
    {"flags.onTrack", "On track", "Na pista",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The car is on track (in a session, not in menus). 1 when set, else 0.",
     {}, {}},  // 76
    {"flags.paused", "Paused", "Pausado",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The game is paused. 1 when set, else 0.",
     {}, {}},  // 77
    {"flags.loading", "Loading", "Carregando",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The game is loading or processing. 1 when set, else 0.",
     {}, {}},  // 78
    {"flags.inGear", "In gear", "Engatado",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "A gear is engaged. 1 when set, else 0.",
     {}, {}},  // 79
    {"flags.hasTurbo", "Has turbo", "Tem turbo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The car has a turbocharger. 1 when set, else 0.",
     {}, {}},  // 80
    {"flags.revLimitAlert", "Rev limiter", "Limitador de giro",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The rev limiter warning is flashing. 1 when set, else 0.",
     {}, {}},  // 81
    {"flags.handbrake", "Handbrake", "Freio de mão",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The handbrake is applied. 1 when set, else 0.",
     {}, {}},  // 82
    {"flags.lights", "Lights", "Faróis",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The lights are on. 1 when set, else 0.",
     {}, {}},  // 83
    {"flags.highBeam", "High beam", "Farol alto",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The high beams are on. 1 when set, else 0.",
     {}, {}},  // 84
    {"flags.lowBeam", "Low beam", "Farol baixo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The low beams are on. 1 when set, else 0.",
     {}, {}},  // 85
    {"flags.asmActive", "ASM active", "ASM ativo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The stability management (ASM) is intervening. 1 when set, else 0.",
     {}, {}},  // 86
    {"flags.tcsActive", "TCS active", "TCS ativo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "The traction control (TCS) is intervening. 1 when set, else 0.",
     {}, {}},  // 87
    {"steering.wheelRotation", "Steering wheel angle", "Ângulo do volante",
     "Steering", "rad", {}, {}, kDirect, kB, kNumber, kVerified, true,
     "Rotation of the steering wheel, in radians.",
     {}, {}},  // 88
    {"steering.angularVelocity", "Steering rate", "Velocidade do volante",
     "Steering", "rad/s", {}, {}, kDirect, kB, kNumber, kSingleSource, true,
     "Rotation rate of the steering wheel, in rad/s (meaning from a single outside "
     "source).",
     {}, {}},  // 89
    {"motion.sway", "Sway", "Balanço lateral",
     "Motion", "", {}, {}, kDirect, kB, kNumber, kVerified, true,
     "Lateral acceleration of the body as the game reports it.",
     {}, {}},  // 90
    {"motion.heave", "Heave", "Movimento vertical",
     "Motion", "", {}, {}, kDirect, kB, kNumber, kVerified, true,
     "Vertical acceleration of the body as the game reports it.",
     {}, {}},  // 91
    {"motion.surge", "Surge", "Avanço",
     "Motion", "", {}, {}, kDirect, kB, kNumber, kVerified, true,
     "Longitudinal acceleration of the body as the game reports it.",
     {}, {}},  // 92
    {"inputs.throttleFiltered", "Throttle (filtered)", "Acelerador (filtrado)",
     "Inputs", "%", 0.0, 100.0, kDirect, kTilde, kNumber, kSingleSource, false,
     "Throttle after the game's assists and filters, in percent (meaning from a single "
     "outside source).",
     {}, {}},  // 93
    {"inputs.brakeFiltered", "Brake (filtered)", "Freio (filtrado)",
     "Inputs", "%", 0.0, 100.0, kDirect, kTilde, kNumber, kSingleSource, false,
     "Brake after the game's assists and filters, in percent (meaning from a single "
     "outside source).",
     {}, {}},  // 94
    {"extended.torqueVector.fl", "Torque vectoring FL", "Vetorização de torque DE",
     "Extended", "", {}, {}, kDirect, kTilde, kNumber, kSingleSource, false,
     "Torque vectoring value of the front-left wheel (meaning from a single outside "
     "source).",
     {}, {}},  // 95
    {"extended.torqueVector.fr", "Torque vectoring FR", "Vetorização de torque DD",
     "Extended", "", {}, {}, kDirect, kTilde, kNumber, kSingleSource, false,
     "Torque vectoring value of the front-right wheel (meaning from a single outside "
     "source).",
     {}, {}},  // 96
    {"extended.torqueVector.rl", "Torque vectoring RL", "Vetorização de torque TE",
     "Extended", "", {}, {}, kDirect, kTilde, kNumber, kSingleSource, false,
     "Torque vectoring value of the rear-left wheel (meaning from a single outside "
     "source).",
     {}, {}},  // 97
    {"extended.torqueVector.rr", "Torque vectoring RR", "Vetorização de torque TD",
     "Extended", "", {}, {}, kDirect, kTilde, kNumber, kSingleSource, false,
     "Torque vectoring value of the rear-right wheel (meaning from a single outside "
     "source).",
     {}, {}},  // 98
    {"extended.energyRecovery", "Energy recovery", "Recuperação de energia",
     "Extended", "", {}, {}, kDirect, kTilde, kNumber, kVerified, false,
     "Energy recovery value of the car (meaning from a single outside source).",
     {}, {}},  // 99
    {"surface.fl", "Surface FL", "Superfície DE",
     "Surface", "", {}, {}, kDirect, kC, kEnum, kSingleSource, false,
     "Surface under the front-left wheel: tarmac, kerb, dirt, grass, sand or snow (meaning "
     "from a single outside source).",
     {}, kSurfaceLabels},  // 100
    {"surface.fr", "Surface FR", "Superfície DD",
     "Surface", "", {}, {}, kDirect, kC, kEnum, kSingleSource, false,
     "Surface under the front-right wheel: tarmac, kerb, dirt, grass, sand or snow "
     "(meaning from a single outside source).",
     {}, kSurfaceLabels},  // 101
    {"surface.rl", "Surface RL", "Superfície TE",
     "Surface", "", {}, {}, kDirect, kC, kEnum, kSingleSource, false,
     "Surface under the rear-left wheel: tarmac, kerb, dirt, grass, sand or snow (meaning "
     "from a single outside source).",
     {}, kSurfaceLabels},  // 102
    {"surface.rr", "Surface RR", "Superfície TD",
     "Surface", "", {}, {}, kDirect, kC, kEnum, kSingleSource, false,
     "Surface under the rear-right wheel: tarmac, kerb, dirt, grass, sand or snow (meaning "
     "from a single outside source).",
     {}, kSurfaceLabels},  // 103
    {"timing.currentLapTimeGame", "Current lap time (game)", "Tempo da volta atual (jogo)",
     "Timing", "ms", {}, {}, kDirect, kC, kTime, kSingleSource, false,
     "Running time of the current lap as the game reports it, in ms.",
     {}, {}},  // 104
    {"steering.wheelAngle.fl", "Wheel angle FL", "Ângulo da roda DE",
     "Steering", "rad", {}, {}, kDirect, kC, kNumber, kSingleSource, true,
     "Steering angle of the front-left wheel, in radians.",
     {}, {}},  // 105
    {"steering.wheelAngle.fr", "Wheel angle FR", "Ângulo da roda DD",
     "Steering", "rad", {}, {}, kDirect, kC, kNumber, kSingleSource, true,
     "Steering angle of the front-right wheel, in radians.",
     {}, {}},  // 106
    {"vehicle.wheelbase", "Wheelbase", "Entre-eixos",
     "Vehicle", "m", {}, {}, kDirect, kC, kNumber, kSingleSource, false,
     "Distance between the front and rear axles, in metres.",
     {}, {}},  // 107
    {"vehicle.category", "Car category", "Categoria do carro",
     "Vehicle", "", {}, {}, kDirect, kA, kText, kSingleSource, false,
     "The game's category of the car (text; travels outside the frame's values).",
     {}, {}},  // 108
    {"fuel.percent", "Fuel %", "Combustível %",
     "Fuel", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Fuel in the tank as a percentage of its capacity.",
     "fuel.level / fuel.capacity × 100 (absent when the capacity is 0 or less)", {}},  // 109
    {"fuel.usedThisLap", "Fuel used this lap", "Combustível usado na volta",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel used since the current lap started, in litres.",
     "max(fuel at lap start − fuel.level, 0); absent after a refuel", {}},  // 110
    {"fuel.usedLastLap", "Fuel used last lap", "Combustível usado na última volta",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel used on the last completed lap, in litres.",
     "fuel used by the newest completed lap", {}},  // 111
    {"fuel.avgAll", "Fuel per lap (all)", "Combustível por volta (todas)",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Average fuel used per lap over all counted laps of the session, in litres.",
     "mean fuel used of all counted laps", {}},  // 112
    {"fuel.avg3", "Fuel per lap (3 laps)", "Combustível por volta (3 voltas)",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Average fuel used per lap over the last 3 counted laps, in litres.",
     "mean fuel used of the newest 3 counted laps", {}},  // 113
    {"fuel.avg5", "Fuel per lap (5 laps)", "Combustível por volta (5 voltas)",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Average fuel used per lap over the last 5 counted laps, in litres.",
     "mean fuel used of the newest 5 counted laps", {}},  // 114
    {"fuel.avgRolling", "Fuel per lap (rolling)", "Combustível por volta (móvel)",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Rolling estimate of fuel used per lap, in litres; the basis of the fuel strategy.",
     "R: rolling estimate of fuel per lap from the counted laps", {}},  // 115
    {"fuel.lapsRemaining", "Fuel laps remaining", "Voltas de combustível",
     "Strategy", "laps", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Laps the fuel in the tank lasts at the rolling consumption.",
     "fuel.level / fuel.avgRolling", {}},  // 116
    {"fuel.timeRemaining", "Fuel time remaining", "Tempo de combustível",
     "Strategy", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Driving time the fuel in the tank lasts, in ms.",
     "fuel.lapsRemaining × typical lap time", {}},  // 117
    {"fuel.requiredToFinish", "Fuel to finish", "Combustível até o fim",
     "Strategy", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel needed to reach the finish, in litres.",
     "fuel.avgRolling × session.raceLapsRemaining", {}},  // 118
    {"fuel.projectedAtFinish", "Fuel at finish", "Combustível no fim",
     "Strategy", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel expected in the tank at the finish, in litres; negative when short.",
     "fuel.level − fuel.avgRolling × session.raceLapsRemaining", {}},  // 119
    {"fuel.surplusLaps", "Fuel surplus (laps)", "Sobra de combustível (voltas)",
     "Strategy", "laps", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Laps of fuel left over at the finish; negative when short.",
     "fuel.projectedAtFinish / fuel.avgRolling", {}},  // 120
    {"fuel.deficitLiters", "Fuel deficit", "Falta de combustível",
     "Strategy", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel missing to reach the finish, in litres; 0 when there is enough.",
     "max(−fuel.projectedAtFinish, 0)", {}},  // 121
    {"fuel.deficitLaps", "Fuel deficit (laps)", "Falta de combustível (voltas)",
     "Strategy", "laps", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Laps of fuel missing to reach the finish; 0 when there is enough.",
     "max(−fuel.projectedAtFinish / fuel.avgRolling, 0)", {}},  // 122
    {"fuel.targetPerLap", "Fuel target per lap", "Meta de combustível por volta",
     "Strategy", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel per lap that makes the tank last to the finish, in litres.",
     "fuel.level / session.raceLapsRemaining", {}},  // 123
    {"fuel.trend", "Fuel trend", "Tendência de combustível",
     "Fuel", "L", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Fuel used on the last lap against the rolling average, in litres; positive when "
     "using more.",
     "fuel.usedLastLap − fuel.avgRolling", {}},  // 124
    {"session.raceLapsRemaining", "Race laps remaining", "Voltas restantes",
     "Strategy", "laps", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Laps left to the finish, counting the current lap's unfinished part; for timed races "
     "estimated from the time left and the typical lap.",
     "total laps − lap + 1 − lap progress; timed races: from session.timeRemaining / "
     "typical lap time", {}},  // 125
    {"wheels.fl.linearSpeed", "Wheel speed FL", "Velocidade da roda DE",
     "Tires", "m/s", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Surface speed of the front-left tyre, in m/s.",
     "|wheels.fl.angularVelocity| × tyres.fl.radius", {}},  // 126
    {"wheels.fr.linearSpeed", "Wheel speed FR", "Velocidade da roda DD",
     "Tires", "m/s", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Surface speed of the front-right tyre, in m/s.",
     "|wheels.fr.angularVelocity| × tyres.fr.radius", {}},  // 127
    {"wheels.rl.linearSpeed", "Wheel speed RL", "Velocidade da roda TE",
     "Tires", "m/s", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Surface speed of the rear-left tyre, in m/s.",
     "|wheels.rl.angularVelocity| × tyres.rl.radius", {}},  // 128
    {"wheels.rr.linearSpeed", "Wheel speed RR", "Velocidade da roda TD",
     "Tires", "m/s", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Surface speed of the rear-right tyre, in m/s.",
     "|wheels.rr.angularVelocity| × tyres.rr.radius", {}},  // 129
    {"tyres.fl.slip", "Slip ratio FL", "Escorregamento DE",
     "Tires", "ratio", -0.5, 0.5, kDerived, kA, kNumber, kVerified, true,
     "Longitudinal slip of the front-left tyre: positive when spinning, negative when "
     "locking; 0 when car and wheel nearly stand still.",
     "(wheels.fl.linearSpeed − |vehicle.speed|) / max(|vehicle.speed|, dead zone), clamped "
     "to −1…5", {}},  // 130
    {"tyres.fr.slip", "Slip ratio FR", "Escorregamento DD",
     "Tires", "ratio", -0.5, 0.5, kDerived, kA, kNumber, kVerified, true,
     "Longitudinal slip of the front-right tyre: positive when spinning, negative when "
     "locking; 0 when car and wheel nearly stand still.",
     "(wheels.fr.linearSpeed − |vehicle.speed|) / max(|vehicle.speed|, dead zone), clamped "
     "to −1…5", {}},  // 131
    {"tyres.rl.slip", "Slip ratio RL", "Escorregamento TE",
     "Tires", "ratio", -0.5, 0.5, kDerived, kA, kNumber, kVerified, true,
     "Longitudinal slip of the rear-left tyre: positive when spinning, negative when "
     "locking; 0 when car and wheel nearly stand still.",
     "(wheels.rl.linearSpeed − |vehicle.speed|) / max(|vehicle.speed|, dead zone), clamped "
     "to −1…5", {}},  // 132
    {"tyres.rr.slip", "Slip ratio RR", "Escorregamento TD",
     "Tires", "ratio", -0.5, 0.5, kDerived, kA, kNumber, kVerified, true,
     "Longitudinal slip of the rear-right tyre: positive when spinning, negative when "
     "locking; 0 when car and wheel nearly stand still.",
     "(wheels.rr.linearSpeed − |vehicle.speed|) / max(|vehicle.speed|, dead zone), clamped "
     "to −1…5", {}},  // 133
    {"tyres.slipFrontAvg", "Slip front average", "Escorregamento médio dianteiro",
     "Tires", "ratio", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average slip ratio of the front tyres.",
     "(tyres.fl.slip + tyres.fr.slip) / 2", {}},  // 134
    {"tyres.slipRearAvg", "Slip rear average", "Escorregamento médio traseiro",
     "Tires", "ratio", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average slip ratio of the rear tyres.",
     "(tyres.rl.slip + tyres.rr.slip) / 2", {}},  // 135
    {"tyres.slipLeftRightDiff", "Slip left-right difference", "Dif. de escorregamento esq.-dir.",
     "Tires", "ratio", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average slip of the left tyres minus that of the right tyres.",
     "(tyres.fl.slip + tyres.rl.slip) / 2 − (tyres.fr.slip + tyres.rr.slip) / 2", {}},  // 136
    {"tyres.slipAvg", "Slip average", "Escorregamento médio",
     "Tires", "ratio", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average magnitude of the four slip ratios.",
     "(|fl| + |fr| + |rl| + |rr|) / 4 of the slip ratios", {}},  // 137
    {"alerts.wheelspin", "Wheelspin", "Patinagem",
     "Analytics", "", {}, {}, kDerived, kA, kBool, kVerified, false,
     "1 when any tyre spins beyond the wheelspin threshold, else 0.",
     "any tyre slip > wheelspin threshold", {}},  // 138
    {"alerts.lockup", "Lockup", "Travamento",
     "Analytics", "", {}, {}, kDerived, kA, kBool, kVerified, false,
     "1 when braking at speed with any tyre locking beyond the lockup threshold, else 0.",
     "vehicle.speed > dead zone and inputs.brake > 10 % and any tyre slip < lockup "
     "threshold", {}},  // 139
    {"motion.gLateral", "Lateral G", "G lateral",
     "G-Force", "G", -4.0, 4.0, kDerived, kA, kNumber, kVerified, true,
     "Lateral acceleration, in G, smoothed by the G smoothing setting.",
     "motion.angularVelocity.y × vehicle.speed / 9.80665, smoothed", {}},  // 140
    {"motion.gLongitudinal", "Longitudinal G", "G longitudinal",
     "G-Force", "G", -5.0, 3.0, kDerived, kA, kNumber, kVerified, true,
     "Longitudinal acceleration, in G, positive when accelerating; smoothed.",
     "Δ vehicle.speed / dt / 9.80665, smoothed", {}},  // 141
    {"motion.gVertical", "Vertical G", "G vertical",
     "G-Force", "G", -3.0, 3.0, kDerived, kA, kNumber, kVerified, true,
     "Vertical acceleration, in G; smoothed.",
     "Δ motion.velocity.y / dt / 9.80665, smoothed", {}},  // 142
    {"suspension.frontAvg", "Suspension front average", "Suspensão média dianteira",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average ride height of the front suspension, in metres.",
     "(suspension.fl.height + suspension.fr.height) / 2", {}},  // 143
    {"suspension.rearAvg", "Suspension rear average", "Suspensão média traseira",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average ride height of the rear suspension, in metres.",
     "(suspension.rl.height + suspension.rr.height) / 2", {}},  // 144
    {"suspension.leftAvg", "Suspension left average", "Suspensão média esquerda",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average ride height of the left suspension, in metres.",
     "(suspension.fl.height + suspension.rl.height) / 2", {}},  // 145
    {"suspension.rightAvg", "Suspension right average", "Suspensão média direita",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Average ride height of the right suspension, in metres.",
     "(suspension.fr.height + suspension.rr.height) / 2", {}},  // 146
    {"suspension.frontRearDiff", "Suspension front-rear difference",
     "Diferença de suspensão diant.-tras.",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Front average ride height minus rear average, in metres (rake).",
     "suspension.frontAvg − suspension.rearAvg", {}},  // 147
    {"suspension.leftRightDiff", "Suspension left-right difference",
     "Diferença de suspensão esq.-dir.",
     "Suspension", "m", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Left average ride height minus right average, in metres.",
     "suspension.leftAvg − suspension.rightAvg", {}},  // 148
    {"road.banking", "Road banking", "Inclinação lateral da pista",
     "Road", "rad", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Sideways tilt of the road relative to the direction of travel, in radians; absent "
     "below 2 m/s.",
     "atan2(n̂ · right, n̂y) of the road plane normal", {}},  // 149
    {"road.inclination", "Road inclination", "Inclinação longitudinal da pista",
     "Road", "rad", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Uphill (positive) or downhill tilt of the road along the direction of travel, in "
     "radians; absent below 2 m/s.",
     "atan2(−(n̂ · heading), n̂y) of the road plane normal", {}},  // 150
    {"inputs.fullThrottlePctRolling", "Full throttle % (10 s)", "Acelerador total % (10 s)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the last 600 driving samples (about 10 s) at full throttle.",
     "samples with throttle ≥ 98 % / window × 100", {}},  // 151
    {"inputs.brakingPctRolling", "Braking % (10 s)", "Frenagem % (10 s)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the last 600 driving samples (about 10 s) on the brake.",
     "samples with brake > 2 % / window × 100", {}},  // 152
    {"inputs.coastingPctRolling", "Coasting % (10 s)", "Sem pedal % (10 s)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the last 600 driving samples (about 10 s) with neither pedal applied.",
     "samples with throttle < 2 % and brake ≤ 2 % / window × 100", {}},  // 153
    {"inputs.fullThrottlePctLap", "Full throttle % (lap)", "Acelerador total % (volta)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the current lap's driving frames at full throttle.",
     "full-throttle frames / driving frames of the lap × 100", {}},  // 154
    {"inputs.brakingPctLap", "Braking % (lap)", "Frenagem % (volta)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the current lap's driving frames on the brake.",
     "braking frames / driving frames of the lap × 100", {}},  // 155
    {"inputs.coastingPctLap", "Coasting % (lap)", "Sem pedal % (volta)",
     "Analytics", "%", 0.0, 100.0, kDerived, kA, kNumber, kVerified, false,
     "Share of the current lap's driving frames with neither pedal applied.",
     "coasting frames / driving frames of the lap × 100", {}},  // 156
    {"inputs.throttleDuration", "Throttle duration", "Duração no acelerador",
     "Analytics", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Time since the throttle was applied (above 2 %), in ms; 0 while released.",
     "t − time the throttle rose above 2 %", {}},  // 157
    {"inputs.brakeDuration", "Brake duration", "Duração no freio",
     "Analytics", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Time since the brake was applied (above 2 %), in ms; 0 while released.",
     "t − time the brake rose above 2 %", {}},  // 158
    {"timing.currentLapTime", "Current lap time", "Tempo da volta atual",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Running time of the current lap, in ms, as the program times it.",
     "elapsed time since the lap started", {}},  // 159
    {"timing.lastVsBest", "Last vs best", "Última vs melhor",
     "Timing", "ms", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Last lap time minus the session's best valid lap, in ms.",
     "newest lap time − timing.sessionBest", {}},  // 160
    {"delta.live", "Live delta", "Delta ao vivo",
     "Delta", "ms", -2000.0, 2000.0, kDerived, kA, kNumber, kVerified, true,
     "Time gained (negative) or lost (positive) against the reference lap at this point of "
     "the lap, in ms.",
     "elapsed time − reference lap time at the same lap distance", {}},  // 161
    {"delta.trend", "Delta trend", "Tendência do delta",
     "Delta", "ms/s", {}, {}, kDerived, kA, kNumber, kVerified, true,
     "Rate of change of the live delta, in ms per second; negative while gaining.",
     "d(delta.live) / dt", {}},  // 162
    {"timing.predictedLap", "Predicted lap", "Volta prevista",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Lap time expected at the current pace, in ms.",
     "timing.referenceLap + delta.live", {}},  // 163
    {"timing.referenceLap", "Reference lap", "Volta de referência",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Time of the reference lap the delta is measured against, in ms.",
     "time of the reference lap", {}},  // 164
    {"timing.sessionBest", "Session best", "Melhor da sessão",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Best valid lap time of the session, in ms.",
     "smallest time of the valid laps", {}},  // 165
    {"timing.theoreticalBest", "Theoretical best", "Melhor teórica",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Sum of the best sector times of the session, in ms; absent until every sector has a "
     "best.",
     "sum of the best sector times", {}},  // 166
    {"timing.lapProgress", "Lap progress", "Progresso da volta",
     "Timing", "ratio", 0.0, 1.0, kDerived, kA, kNumber, kVerified, false,
     "Fraction of the lap completed, 0 to 1.",
     "lap distance / track length", {}},  // 167
    {"timing.lapDistance", "Lap distance", "Distância na volta",
     "Timing", "m", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Distance driven since the lap started, in metres.",
     "distance along the path since the lap started", {}},  // 168
    {"timing.lapsCompleted", "Laps completed", "Voltas completadas",
     "Timing", "", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Number of laps completed in the session.",
     "count of the session's completed laps", {}},  // 169
    {"timing.sector", "Sector", "Setor",
     "Timing", "", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Current sector, counted from 1.",
     "current sector index + 1", {}},  // 170
    {"timing.sectorTime", "Sector time", "Tempo do setor",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Running time of the current sector, in ms.",
     "elapsed time − start of the current sector", {}},  // 171
    {"timing.lastSectorTime", "Last sector time", "Tempo do último setor",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Time of the most recently completed sector, in ms.",
     "time of the last sector crossing", {}},  // 172
    {"timing.bestSectorTime", "Best sector time", "Melhor tempo do setor",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Best time of the sector being driven, in ms.",
     "best time of the current sector", {}},  // 173
    {"timing.sectorDelta", "Sector delta", "Delta do setor",
     "Timing", "ms", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Last completed sector time minus its reference time, in ms.",
     "timing.lastSectorTime − reference time of that sector", {}},  // 174
    {"timing.lapConsistency", "Lap consistency", "Consistência das voltas",
     "Timing", "ms", {}, {}, kDerived, kA, kNumber, kVerified, false,
     "Standard deviation of the newest valid lap times (up to 5), in ms; lower is more "
     "consistent.",
     "population standard deviation of the newest 5 valid lap times", {}},  // 175
    {"timing.rollingAvgLap", "Rolling average lap", "Média móvel de volta",
     "Timing", "ms", {}, {}, kDerived, kA, kTime, kVerified, false,
     "Mean of the newest valid lap times (up to 5), in ms.",
     "mean of the newest 5 valid lap times", {}},  // 176
    {"alerts.offTrackSurface", "Off-track surface", "Fora da pista",
     "Surface", "", {}, {}, kDerived, kC, kBool, kVerified, false,
     "1 when any wheel is on dirt, grass, sand or snow, else 0; an application rule, not a "
     "penalty prediction.",
     "any wheel surface is dirt, grass, sand or snow", {}},  // 177
    {"session.state", "Session state", "Estado da sessão",
     "Session", "", {}, {}, kDerived, kA, kEnum, kVerified, false,
     "What the session is doing: waiting, loading, paused, on track or running a timed "
     "lap.",
     "from flags and lap counter", kSessionStateLabels},  // 178
    {"session.trackName", "Track", "Pista",
     "Session", "", {}, {}, kSystem, kA, kText, kVerified, false,
     "Name of the track (text; travels outside the frame's values); \"Unknown Track\" until "
     "the track is identified.",
     {}, {}},  // 179
    {"race.position", "Position", "Posição",
     "Race", "", 1.0, {}, kDirect, kA, kNumber, kVerified, false,
     "The player's race position, from 1.",
     {}, {}},  // 180
    {"race.classPosition", "Class position", "Posição na classe",
     "Race", "", 1.0, {}, kDirect, kA, kNumber, kVerified, false,
     "The player's position within the car class, from 1.",
     {}, {}},  // 181
    {"race.carCount", "Cars in session", "Carros na sessão",
     "Race", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Number of cars in the session.",
     {}, {}},  // 182
    {"race.carLeftRight", "Car alongside", "Carro ao lado",
     "Race", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "The game's indication of cars alongside (left, right or both).",
     {}, {}},  // 183
    {"race.gapAhead", "Gap ahead", "Diferença à frente",
     "Race", "ms", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Time gap to the car ahead, in ms, as the game computes it.",
     {}, {}},  // 184
    {"race.gapBehind", "Gap behind", "Diferença atrás",
     "Race", "ms", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Time gap to the car behind, in ms, as the game computes it.",
     {}, {}},  // 185
    {"race.gapLeader", "Gap to leader", "Diferença para o líder",
     "Race", "ms", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Time gap to the race leader, in ms, as the game computes it.",
     {}, {}},  // 186
    {"session.flag", "Flag", "Bandeira",
     "Session", "", {}, {}, kDirect, kA, kEnum, kVerified, false,
     "Flag shown to the driver.",
     {}, kFlagLabels},  // 187
    {"session.timeRemaining", "Session time remaining", "Tempo restante da sessão",
     "Session", "ms", {}, {}, kDirect, kA, kTime, kVerified, false,
     "Time left in a timed session, in ms.",
     {}, {}},  // 188
    {"session.airTemperature", "Air temperature", "Temperatura do ar",
     "Weather", "°C", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Ambient air temperature, in °C.",
     {}, {}},  // 189
    {"session.trackTemperature", "Track temperature", "Temperatura da pista",
     "Weather", "°C", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Track surface temperature, in °C.",
     {}, {}},  // 190
    {"weather.rain", "Rain", "Chuva",
     "Weather", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Current rain intensity, in percent.",
     {}, {}},  // 191
    {"weather.rainIn10", "Rain in 10 min", "Chuva em 10 min",
     "Weather", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Forecast rain intensity in 10 minutes, in percent.",
     {}, {}},  // 192
    {"weather.rainIn30", "Rain in 30 min", "Chuva em 30 min",
     "Weather", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Forecast rain intensity in 30 minutes, in percent.",
     {}, {}},  // 193
    {"weather.trackWetness", "Track wetness", "Umidade da pista",
     "Weather", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "How wet the track is, in percent.",
     {}, {}},  // 194
    {"tyres.fl.tempInner", "Tyre inner temperature FL", "Temperatura interna pneu DE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-left tyre on its inner band, in °C.",
     {}, {}},  // 195
    {"tyres.fl.tempMiddle", "Tyre middle temperature FL", "Temperatura central pneu DE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-left tyre on its middle band, in °C.",
     {}, {}},  // 196
    {"tyres.fl.tempOuter", "Tyre outer temperature FL", "Temperatura externa pneu DE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-left tyre on its outer band, in °C.",
     {}, {}},  // 197
    {"tyres.fr.tempInner", "Tyre inner temperature FR", "Temperatura interna pneu DD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-right tyre on its inner band, in °C.",
     {}, {}},  // 198
    {"tyres.fr.tempMiddle", "Tyre middle temperature FR", "Temperatura central pneu DD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-right tyre on its middle band, in °C.",
     {}, {}},  // 199
    {"tyres.fr.tempOuter", "Tyre outer temperature FR", "Temperatura externa pneu DD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the front-right tyre on its outer band, in °C.",
     {}, {}},  // 200
    {"tyres.rl.tempInner", "Tyre inner temperature RL", "Temperatura interna pneu TE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-left tyre on its inner band, in °C.",
     {}, {}},  // 201
    {"tyres.rl.tempMiddle", "Tyre middle temperature RL", "Temperatura central pneu TE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-left tyre on its middle band, in °C.",
     {}, {}},  // 202
    {"tyres.rl.tempOuter", "Tyre outer temperature RL", "Temperatura externa pneu TE",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-left tyre on its outer band, in °C.",
     {}, {}},  // 203
    {"tyres.rr.tempInner", "Tyre inner temperature RR", "Temperatura interna pneu TD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-right tyre on its inner band, in °C.",
     {}, {}},  // 204
    {"tyres.rr.tempMiddle", "Tyre middle temperature RR", "Temperatura central pneu TD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-right tyre on its middle band, in °C.",
     {}, {}},  // 205
    {"tyres.rr.tempOuter", "Tyre outer temperature RR", "Temperatura externa pneu TD",
     "Tires", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Tread temperature of the rear-right tyre on its outer band, in °C.",
     {}, {}},  // 206
    {"flags.inPitLane", "In pit lane", "No pit lane",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "1 while the car is in the pit lane, else 0.",
     {}, {}},  // 207
    {"flags.pitLimiter", "Pit limiter", "Limitador do pit",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "1 while the pit speed limiter is on, else 0.",
     {}, {}},  // 208
    {"flags.drsAllowed", "DRS allowed", "DRS permitido",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "1 when DRS may be opened, else 0.",
     {}, {}},  // 209
    {"flags.drsActive", "DRS active", "DRS ativo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "1 while DRS is open, else 0.",
     {}, {}},  // 210
    {"flags.absActive", "ABS active", "ABS ativo",
     "Flags", "", {}, {}, kDirect, kA, kBool, kVerified, false,
     "1 while the ABS is intervening, else 0.",
     {}, {}},  // 211
    {"inputs.steering", "Steering input", "Entrada de direção",
     "Inputs", "ratio", -1.0, 1.0, kDirect, kA, kNumber, kVerified, true,
     "Steering input from −1 (full left) to 1 (full right).",
     {}, {}},  // 212
    {"tyres.fl.pressure", "Tyre pressure FL", "Pressão pneu DE",
     "Tires", "kPa", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Pressure of the front-left tyre, in kPa.",
     {}, {}},  // 213
    {"tyres.fr.pressure", "Tyre pressure FR", "Pressão pneu DD",
     "Tires", "kPa", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Pressure of the front-right tyre, in kPa.",
     {}, {}},  // 214
    {"tyres.rl.pressure", "Tyre pressure RL", "Pressão pneu TE",
     "Tires", "kPa", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Pressure of the rear-left tyre, in kPa.",
     {}, {}},  // 215
    {"tyres.rr.pressure", "Tyre pressure RR", "Pressão pneu TD",
     "Tires", "kPa", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Pressure of the rear-right tyre, in kPa.",
     {}, {}},  // 216
    {"tyres.fl.wear", "Tyre wear FL", "Desgaste pneu DE",
     "Tires", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Wear of the front-left tyre, in percent (0 new, 100 worn out).",
     {}, {}},  // 217
    {"tyres.fr.wear", "Tyre wear FR", "Desgaste pneu DD",
     "Tires", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Wear of the front-right tyre, in percent (0 new, 100 worn out).",
     {}, {}},  // 218
    {"tyres.rl.wear", "Tyre wear RL", "Desgaste pneu TE",
     "Tires", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Wear of the rear-left tyre, in percent (0 new, 100 worn out).",
     {}, {}},  // 219
    {"tyres.rr.wear", "Tyre wear RR", "Desgaste pneu TD",
     "Tires", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Wear of the rear-right tyre, in percent (0 new, 100 worn out).",
     {}, {}},  // 220
    {"tyres.compound", "Tyre compound", "Composto do pneu",
     "Tires", "", {}, {}, kDirect, kA, kText, kVerified, false,
     "The game's name of the fitted tyre compound (text; travels outside the frame's "
     "values).",
     {}, {}},  // 221
    {"brakes.fl.temperature", "Brake temperature FL", "Temperatura freio DE",
     "Brakes", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Temperature of the front-left brake, in °C.",
     {}, {}},  // 222
    {"brakes.fr.temperature", "Brake temperature FR", "Temperatura freio DD",
     "Brakes", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Temperature of the front-right brake, in °C.",
     {}, {}},  // 223
    {"brakes.rl.temperature", "Brake temperature RL", "Temperatura freio TE",
     "Brakes", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Temperature of the rear-left brake, in °C.",
     {}, {}},  // 224
    {"brakes.rr.temperature", "Brake temperature RR", "Temperatura freio TD",
     "Brakes", "°C", {}, {}, kDirect, kA, kNumber, kVerified, true,
     "Temperature of the rear-right brake, in °C.",
     {}, {}},  // 225
    {"car.brakeBias", "Brake bias", "Balanço de freio",
     "Car setup", "%", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Share of braking force on the front axle, in percent.",
     {}, {}},  // 226
    {"car.tcLevel", "TC level", "Nível de TC",
     "Car setup", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Traction control setting.",
     {}, {}},  // 227
    {"car.absLevel", "ABS level", "Nível de ABS",
     "Car setup", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "ABS setting.",
     {}, {}},  // 228
    {"car.engineMap", "Engine map", "Mapa do motor",
     "Car setup", "", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Engine map or fuel mix setting.",
     {}, {}},  // 229
    {"hybrid.ersStore", "ERS store", "Carga do ERS",
     "Hybrid", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Energy in the ERS store, in percent.",
     {}, {}},  // 230
    {"hybrid.ersMode", "ERS deploy mode", "Modo de uso do ERS",
     "Hybrid", "", {}, {}, kDirect, kA, kEnum, kVerified, false,
     "ERS deployment mode selected.",
     {}, kErsModeLabels},  // 231
    {"hybrid.battery", "Battery", "Bateria",
     "Hybrid", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "State of charge of the hybrid battery, in percent.",
     {}, {}},  // 232
    {"damage.frontWingLeft", "Front wing left damage", "Dano asa dianteira esquerda",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Front wing left damage, in percent.",
     {}, {}},  // 233
    {"damage.frontWingRight", "Front wing right damage", "Dano asa dianteira direita",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Front wing right damage, in percent.",
     {}, {}},  // 234
    {"damage.rearWing", "Rear wing damage", "Dano asa traseira",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Rear wing damage, in percent.",
     {}, {}},  // 235
    {"damage.floor", "Floor damage", "Dano do assoalho",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Floor damage, in percent.",
     {}, {}},  // 236
    {"damage.diffuser", "Diffuser damage", "Dano do difusor",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Diffuser damage, in percent.",
     {}, {}},  // 237
    {"damage.sidepod", "Sidepod damage", "Dano do sidepod",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Sidepod damage, in percent.",
     {}, {}},  // 238
    {"damage.engineWear", "Engine wear", "Desgaste do motor",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Engine wear, in percent.",
     {}, {}},  // 239
    {"damage.gearboxWear", "Gearbox wear", "Desgaste do câmbio",
     "Damage", "%", 0.0, 100.0, kDirect, kA, kNumber, kVerified, false,
     "Gearbox wear, in percent.",
     {}, {}},  // 240
    {"delta.game", "Delta (game)", "Delta (jogo)",
     "Delta", "ms", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "The game's own delta to its reference lap, in ms.",
     {}, {}},  // 241
    {"timing.estimatedLapGame", "Estimated lap (game)", "Volta estimada (jogo)",
     "Timing", "ms", {}, {}, kDirect, kA, kTime, kVerified, false,
     "The game's own estimate of the current lap time, in ms.",
     {}, {}},  // 242
    {"fuel.lapsRemainingGame", "Fuel laps remaining (game)", "Voltas de combustível (jogo)",
     "Fuel", "laps", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Laps of fuel left as the game estimates it.",
     {}, {}},  // 243
    {"fuel.perLapGame", "Fuel per lap (game)", "Combustível por volta (jogo)",
     "Fuel", "L", {}, {}, kDirect, kA, kNumber, kVerified, false,
     "Fuel used per lap as the game estimates it, in litres.",
     {}, {}},  // 244
    {"engine.revLights", "Rev lights", "Luzes de giro",
     "RPM", "ratio", 0.0, 1.0, kDirect, kA, kNumber, kVerified, false,
     "Share of the game's rev lights lit, 0 to 1.",
     {}, {}},  // 245
    {"connection.state", "Connection status", "Status da conexão",
     "Diagnostics", "", {}, {}, kSystem, kA, kEnum, kVerified, false,
     "State of the telemetry connection.",
     {}, kConnectionStateLabels},  // 246
    {"connection.packetRate", "Packet rate", "Taxa de pacotes",
     "Diagnostics", "Hz", {}, {}, kSystem, kA, kNumber, kVerified, false,
     "Valid packets received per second, in Hz.",
     {}, {}},  // 247
    {"connection.packetsReceived", "Packets received", "Pacotes recebidos",
     "Diagnostics", "", {}, {}, kSystem, kA, kNumber, kVerified, false,
     "Valid packets received since connecting.",
     {}, {}},  // 248
    {"connection.lastPacketAge", "Last packet age", "Idade do último pacote",
     "Diagnostics", "ms", {}, {}, kSystem, kA, kNumber, kVerified, false,
     "Time since the last valid packet, in ms; absent before the first.",
     {}, {}},  // 249
    {"connection.packetLoss", "Packet loss estimate", "Perda de pacotes estimada",
     "Diagnostics", "%", {}, {}, kSystem, kA, kNumber, kVerified, false,
     "Share of packets lost, in percent, estimated from gaps in packet ids.",
     {}, {}},  // 250
    {"connection.heartbeatAge", "Heartbeat age", "Idade do heartbeat",
     "Diagnostics", "ms", {}, {}, kSystem, kA, kNumber, kVerified, false,
     "Time since the last heartbeat was sent to the console, in ms; absent when none was "
     "sent.",
     {}, {}},  // 251
    {"connection.packetType", "Packet type", "Tipo de pacote",
     "Diagnostics", "", {}, {}, kSystem, kA, kEnum, kVerified, false,
     "Layout of the latest GT7 packet: A, B, ~ or C; none before the first packet.",
     {}, kPacketTypeLabels},  // 252
    {"connection.psIp", "PlayStation IP", "IP do PlayStation",
     "Diagnostics", "", {}, {}, kSystem, kA, kText, kVerified, false,
     "Address of the console (text; travels outside the frame's values).",
     {}, {}},  // 253
    {"session.source", "Data source", "Fonte de dados",
     "Session", "", {}, {}, kSystem, kA, kEnum, kVerified, false,
     "Where the frame's data comes from: none, live, replay or demo.",
     {}, kSourceLabels},  // 254
    {"session.recording", "Recording status", "Status da gravação",
     "Session", "", {}, {}, kSystem, kA, kBool, kVerified, false,
     "1 while a recording runs, else 0.",
     {}, {}},  // 255
    {"replay.position", "Replay position", "Posição do replay",
     "Session", "ms", {}, {}, kSystem, kA, kTime, kVerified, false,
     "Playback position of the loaded recording, in ms; absent without one.",
     {}, {}},  // 256
    {"replay.duration", "Replay duration", "Duração do replay",
     "Session", "ms", {}, {}, kSystem, kA, kTime, kVerified, false,
     "Length of the loaded recording, in ms; absent without one.",
     {}, {}},  // 257
}};
// clang-format on

// The table and the compile-time id list must agree position by position.
consteval bool ids_match() {
  // Runs in the compiler only, since the function is consteval, and costs nothing at run time. It
  // compares ids as text and gives up at the first difference. If the rows at 0 and 1 were
  // swapped, i = 0 would compare motion.position.y with motion.position.x and return false. A row
  // left out is caught as well: the array has a fixed size, so the rows after the gap move up by
  // one and the last element is left with an empty id. One row too many does not compile at all.
  for (std::size_t i = 0; i < kChannelCount; ++i)
    if (kCatalogue[i].id != kChannelIds[i]) return false;
  // Reaching this point proves the ids and their order, nothing more. The columns are filled by
  // position and several neighbours are plain text, so a label exchanged with its Portuguese form,
  // a wrong unit or a minimum put in the place of a maximum still compiles and passes. Those
  // columns need checking by eye when a row is edited.
  return true;
}
// Turns a mismatch into a build error, which matters because lookups by id and reads by position
// share one numbering: if the lists disagreed, an id could lead to the row of a different channel.
// The message does not say which position differs; the number in the comment behind each row helps
// to find it. Adding a channel means changing the id list, the count and this table together.
static_assert(ids_match(), "channel table and kChannelIds disagree");

}  // namespace

// Hands out a view of the table itself, with no copy and no allocation. The table is a constant
// with static storage, so the view and the rows in it stay valid for the whole run and can be read
// from several threads at once. The fixed extent makes the length part of the type, so a caller
// can size its own arrays from it at compile time. Texts contain characters beyond ASCII, so their
// size counts bytes: "°C" takes three in UTF-8.
std::span<const ChannelDef, kChannelCount> channel_catalogue() { return kCatalogue; }

// Gives the row at a position that the caller already knows to be valid, such as a loop index
// below kChannelCount. Unlike find_channel_def it has no result for "not found", which is why it
// can return a reference and spare callers a null test. The reference points into the static
// table, so it may be kept, and calling again with the same position gives the same address.
const ChannelDef& channel_def(std::size_t position) {
  // States the precondition: positions run from 0 to kChannelCount − 1, so the count itself is
  // already out of range. The check exists only in builds without NDEBUG. A position from stored
  // or received data therefore has to be compared with kChannelCount before the call.
  assert(position < kChannelCount);
  // Plain indexing works because a channel's position is its index in the table: position 14 is
  // vehicle.speed and position 15 is engine.rpm. No search takes place, so the cost is the same
  // for each channel and the call suits code that runs once per value and frame.
  return kCatalogue[position];
}

// Looks a row up by id and is the variant for ids that may be unknown, such as those in stored
// documents. A null result means that there is no such channel and has to be tested before use.
// The pointer refers to the static table, so the caller must not delete it and may keep it. Code
// that handles the same channel repeatedly can keep the pointer or the position and spare the
// repeated lookup.
const ChannelDef* find_channel_def(std::string_view id) {
  // The search itself is left to find_channel, so this function and code that needs only the
  // position agree on which ids exist. The result is a position that may be absent, not a bare
  // number.
  const auto position = find_channel(id);
  // The test asks whether a position is present, not whether it is non-zero. This matters for
  // motion.position.x, which sits at position 0 and must give the first row and not null. The
  // position is used as an index without a range check, which relies on find_channel counting in
  // the order of this table; the static assertion above ties the table to the id list for that
  // purpose.
  return position ? &kCatalogue[*position] : nullptr;
}

// Tells whether the value at a position comes from the game, as opposed to being computed or
// supplied by the program. It says nothing about conversion, so inputs.throttle and
// inputs.throttleRaw both answer true, and nothing about the kind, so the text row
// vehicle.category does too. The car code at 72 is direct, while the car name at 73 is looked up
// from it and is not.
bool is_direct(std::size_t position) {
  // The range test has to come first: && stops there when it fails, so the table is never indexed
  // with a position past its end. An invalid position thus gives false and no assertion, unlike
  // channel_def. Position 14, a sent speed, gives true; position 22, a computed ratio, gives
  // false; kChannelCount gives false without touching the table. A false answer alone therefore
  // does not show that the channel exists.
  return position < kChannelCount && kCatalogue[position].provenance == kDirect;
}

// Gives the fixed spelling of a provenance for JSON. The result is a view of a string literal, so
// it stays valid for the whole run and needs no owner. channel_def_json writes it under the key
// "provenance", so a changed spelling changes the answer of the registry request and the web
// interface's generated copy along with it.
std::string_view provenance_text(ChannelProvenance provenance) {
  // The switch has no default on purpose of its form: each enumerator has its own case, so a
  // compiler that warns about unhandled enumerators can point here when one is added.
  switch (provenance) {
    // Covers rows that the game fills, including those converted on the way, such as boost. It is
    // the same enumerator that is_direct tests, so this text and a true answer from that function
    // go together for each row.
    case ChannelProvenance::Direct: return "DIRECT";
    // Covers rows that come with a formula, for instance engine.rpmRatio, where 7200 rpm with an
    // upper alert at 8000 rpm gives 0.9.
    case ChannelProvenance::Derived: return "DERIVED";
    // Covers rows about the program's own state, which have no formula to show. A reader that
    // explains a value by its formula has to expect null here.
    case ChannelProvenance::System: return "SYSTEM";
    // No row of this table has this provenance. It reaches the output through
    // unavailable_values_json, which passes the enumerator directly for values that have no
    // channel, and therefore no position in a frame.
    case ChannelProvenance::Unavailable: return "UNAVAILABLE";
  }
  // Reached only by a value that matches no enumerator, for example one cast from an integer. It
  // is needed because leaving a function that returns a value without a return statement is
  // undefined behaviour. The fallback claims the least: an unrecognised provenance is not passed
  // off as something the game sent.
  return "UNAVAILABLE";
}

// Gives the text of a row's layout column, written under the key "requires". The argument is a
// plain 8-bit number and not an enum, so the compiler cannot report a layout that has no case
// here. Adding one needs a new case by hand, or its rows would be listed as needing layout A. The
// prefix "packet." is part of the text, so a reader has to compare the whole string and not the
// letter alone.
std::string_view requires_text(std::uint8_t layout) {
  // Tests for single layouts and not for an order between them. The case labels also have to
  // differ from each other, so two layout constants with the same value would stop the build here.
  switch (layout) {
    // Applies, for example, to steering.wheelRotation at position 88. The text names what the
    // channel needs, while the type of the packet actually received is a value of
    // connection.packetType; the two use different spellings and cannot be compared directly.
    case kLayoutB: return "packet.B";
    // The layout is written out as a word here, unlike in the packet type labels, so the
    // identifier consists of letters and a dot. Looking for "packet.~" finds nothing.
    case kLayoutTilde: return "packet.TILDE";
    // Applies to the wheel surfaces and also to alerts.offTrackSurface, a derived row, so this
    // text does not imply that the value is read straight from a packet.
    case kLayoutC: return "packet.C";
    // Takes layout A and also any number without a case above. Being the default, it gives the
    // function a result on each path, so no return is needed after the switch. Most rows end here,
    // among them vehicle.speed and the system rows that need no particular layout.
    default: return "packet.A";
  }
}

// Gives the text of a channel's kind, written under the key "kind", in lower case where provenance
// is in capitals. A reader uses it to decide how to treat the value: as a quantity, as 0 or 1, as
// an index into the labels, as milliseconds, or as text found outside the frame's values. The view
// refers to a literal and may be kept.
std::string_view kind_text(ChannelKind kind) {
  // As in provenance_text, the missing default lets a compiler warning point out a kind that was
  // added without a text.
  switch (kind) {
    // Rows of this kind may have an empty unit, as vehicle.carCode does, so the unit cannot be
    // relied on to mark a quantity.
    case ChannelKind::Number: return "number";
    // Names how to read the value, not its JSON type: a frame still carries 1 or 0 for such a
    // channel, as the rows' descriptions say.
    case ChannelKind::Bool: return "bool";
    // Goes together with a filled "enumLabels" list in the same object, where value 2 of
    // surface.fl picks the third entry, KERB.
    case ChannelKind::Enum: return "enum";
    // Tells a reader that milliseconds are to be shown as a time: 90500 stands for one minute and
    // 30.5 seconds. Differences in ms come out as "number" and keep their sign.
    case ChannelKind::Time: return "time";
    // Warns a reader not to look for the content among the numbers of a frame; vehicle.carName and
    // session.trackName are examples.
    case ChannelKind::Text: return "text";
  }
  // Gives a result for a value outside the enumerators, so that the function does not end without
  // one. The fallback is the kind that needs neither labels nor a separate text, so a reader can
  // still handle the entry.
  return "number";
}

// Gives the text written under the key "verification". Its spelling is camel case, unlike that of
// the other texts, and has to be matched exactly by readers.
std::string_view verification_text(ChannelVerification verification) {
  // A single comparison decides between two texts, so whatever is not single source reads as
  // verified. Gear ratio 7 gives "verified" and gear ratio 8 gives "singleSource". If a third
  // rating were added, it would be reported as verified until it had a branch of its own, and with
  // no switch here no compiler warning would point to it.
  return verification == ChannelVerification::SingleSource ? "singleSource" : "verified";
}

}  // namespace varnell_core::normalized
