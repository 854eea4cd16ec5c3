/*
 * Holds a constant table of values that GT7 does not send, each with a label, a reason in English
 * and Brazilian Portuguese, a display group and a list of words. The word lists come first because
 * the table's entries refer to them by name, and one accessor hands out the table as a read-only
 * span. The ids here start with "gt7." and are not channel ids: find_channel returns nullopt for
 * "gt7.tyres.pressure", although the catalogue has "tyres.fl.pressure" for the same quantity.
 */
#include "normalized/unavailable_values.h"

#include <array>

namespace varnell_core::normalized {
namespace {

using Words = std::string_view[];

// As in the lists below, the words are single, in lower case and with Portuguese accents kept,
// English before Portuguese. The length of each array is deduced from its initialiser, so a word
// can be added without changing a count.
constexpr Words kLivePosition = {"position", "place", "rank", "posição", "colocação"};
constexpr Words kLeaderboard = {"leaderboard", "classification", "standings", "classificação",
                                "tabela"};
// Shares "gap", "interval" and "diferença" with the list below; only the remaining words tell the
// two directions apart, so a word alone need not identify one entry.
constexpr Words kGapAhead = {"gap", "interval", "ahead", "front", "diferença", "frente"};
constexpr Words kGapBehind = {"gap", "interval", "behind", "diferença", "trás"};
constexpr Words kOpponents = {"opponents", "rivals", "map", "dots", "adversários", "mapa"};
constexpr Words kPressure = {"tyre", "tire", "pressure", "psi", "pneu", "pressão"};
constexpr Words kWear = {"tyre", "tire", "wear", "pneu", "desgaste"};
constexpr Words kCompound = {"tyre", "tire", "compound", "soft", "hard", "pneu", "composto"};
constexpr Words kBrakeTemperature = {"brake", "temperature", "disc", "freio", "temperatura"};
constexpr Words kBrakeBalance = {"brake", "balance", "bias", "freio", "balanço", "distribuição"};
constexpr Words kAbs = {"abs", "setting", "antilock", "ajuste", "antitravamento"};
// "map" and "mapa" also stand in kOpponents, where they mean the track map.
constexpr Words kFuelMap = {"fuel", "map", "mixture", "combustível", "mapa", "mistura"};
constexpr Words kBatterySoc = {"battery", "charge", "soc", "hybrid", "bateria", "carga", "híbrido"};
constexpr Words kErsMode = {"ers", "deployment", "mode", "hybrid", "modo", "híbrido"};
constexpr Words kDrs = {"drs", "wing", "overtake", "asa", "ultrapassagem"};
constexpr Words kWeather = {"weather", "rain", "clima", "chuva", "tempo"};
constexpr Words kTrackWater = {"water", "wet", "puddle", "track", "água", "molhada", "pista"};
constexpr Words kOfficialName = {"track", "name", "circuit",  "official",
                                 "pista", "nome", "circuito", "oficial"};

// Entries are filled by position: id, both labels, group, words, then both reasons. Texts of the
// same type that are swapped still compile, so keep English before Portuguese. Neighbouring string
// literals are joined without a separator, so a text split over two lines needs its space inside
// the quotes, as in "pontos " followed by "no mapa". The doubled braces open the std::array and
// the plain array inside it. More entries than kUnavailableCount do not compile.
constexpr std::array<UnavailableValue, kUnavailableCount> kValues = {{
    {"gt7.race.livePosition", "Live race position", "Posição ao vivo na corrida", "Race",
     kLivePosition,
     "GT7 sends the car's own lap data only: its place in the running order is not in the "
     "telemetry.",
     "O GT7 envia apenas os dados do próprio carro: a posição na ordem da corrida não está na "
     "telemetria."},
    {"gt7.race.leaderboard", "Leaderboard / classification", "Tabela / classificação", "Race",
     kLeaderboard, "GT7 sends nothing about the other cars, so no classification can be built.",
     "O GT7 não envia nada sobre os outros carros, então não há como montar a classificação."},
    {"gt7.race.gapAhead", "Gap to car ahead", "Diferença para o carro à frente", "Race", kGapAhead,
     "The car ahead is not in GT7's telemetry, so the gap to it is unknown.",
     "O carro à frente não está na telemetria do GT7, então a diferença para ele é "
     "desconhecida."},
    {"gt7.race.gapBehind", "Gap to car behind", "Diferença para o carro atrás", "Race", kGapBehind,
     "The car behind is not in GT7's telemetry, so the gap to it is unknown.",
     "O carro atrás não está na telemetria do GT7, então a diferença para ele é desconhecida."},
    {"gt7.race.opponents", "Opponent telemetry / map dots",
     "Telemetria dos adversários / pontos "
     "no mapa",
     "Race", kOpponents,
     "GT7 sends the position of the player's car only; opponents cannot be drawn on the map.",
     "O GT7 envia apenas a posição do carro do jogador; os adversários não aparecem no mapa."},
    {"gt7.tyres.pressure", "Tyre pressure", "Pressão dos pneus", "Tires", kPressure,
     "GT7 does not send tyre pressures.", "O GT7 não envia a pressão dos pneus."},
    {"gt7.tyres.wear", "Tyre wear", "Desgaste dos pneus", "Tires", kWear,
     "GT7 does not send tyre wear; temperatures are the closest it gives.",
     "O GT7 não envia o desgaste dos pneus; as temperaturas são o mais próximo disso."},
    {"gt7.tyres.compound", "Tyre compound", "Composto dos pneus", "Tires", kCompound,
     "GT7 does not say which compound is fitted.", "O GT7 não informa qual composto está montado."},
    {"gt7.brakes.temperature", "Brake temperature", "Temperatura dos freios", "Brakes",
     kBrakeTemperature, "GT7 does not send brake temperatures.",
     "O GT7 não envia a temperatura dos freios."},
    {"gt7.setup.brakeBalance", "Brake balance setting", "Ajuste de balanço de freio", "Car setup",
     kBrakeBalance, "GT7 does not send the brake balance set in the car.",
     "O GT7 não envia o balanço de freio ajustado no carro."},
    {"gt7.setup.abs", "ABS setting", "Ajuste do ABS", "Car setup", kAbs,
     "GT7 does not send the ABS setting.", "O GT7 não envia o ajuste do ABS."},
    {"gt7.setup.fuelMap", "Fuel map", "Mapa de combustível", "Car setup", kFuelMap,
     "GT7 does not send the selected fuel map.",
     "O GT7 não envia o mapa de combustível "
     "selecionado."},
    {"gt7.hybrid.batterySoc", "Battery state of charge", "Carga da bateria", "Hybrid", kBatterySoc,
     "GT7 does not send the charge of a hybrid car's battery.",
     "O GT7 não envia a carga da bateria de um carro híbrido."},
    {"gt7.hybrid.ersMode", "ERS / deployment mode", "Modo do ERS / de uso", "Hybrid", kErsMode,
     "GT7 does not send the hybrid system's mode.", "O GT7 não envia o modo do sistema híbrido."},
    {"gt7.aero.drs", "DRS state", "Estado do DRS", "Flags", kDrs,
     "GT7 does not send whether the rear wing is open.",
     "O GT7 não informa se a asa traseira está aberta."},
    {"gt7.weather.conditions", "Weather / rain", "Clima / chuva", "Weather", kWeather,
     "GT7 does not send the weather or whether it rains.",
     "O GT7 não envia o clima nem se está chovendo."},
    {"gt7.track.water", "Track water level", "Nível de água na pista", "Weather", kTrackWater,
     "GT7 does not send how wet the track is.",
     "O GT7 não informa o quanto a pista está "
     "molhada."},
    {"gt7.track.officialName", "Official track name", "Nome oficial da pista", "Session",
     kOfficialName,
     "GT7 sends no track identity: the app recognises the track from the car's path instead.",
     "O GT7 não envia a identidade da pista: o app reconhece a pista pelo trajeto do carro."},
}};

}  // namespace

// The span refers to kValues itself, which has static storage, so it stays valid for the whole run
// and callers need not copy the table. Its length is part of the type, so a changed count reaches
// callers at compile time.
std::span<const UnavailableValue, kUnavailableCount> gt7_unavailable_values() { return kValues; }

}  // namespace varnell_core::normalized
