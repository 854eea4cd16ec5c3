/*
 * Keeps every spoken word as constant data and answers two kinds of lookup on it. A group's number
 * picks its row in one table of spans, and a single word is compared in turn with the entries of a
 * number table. All the data is constexpr at namespace scope, so the returned spans and views stay
 * valid for the whole run and no call depends on an earlier one. Comparison is exact, so callers
 * must bring words that are already normalised.
 */
#include "max/hearing_tables.h"

#include <utility>

namespace varnell_core::max {
namespace {

using W = std::string_view;

// By the rule documented for `matches_keyword_group`, "pneu" with its 4 bytes must be a whole
// word, so the plural has an entry of its own, while "borracha" also matches the start of
// "borracharia".
constexpr W kTyre[] = {"pneu", "pneus", "tyre", "tyres", "tire", "tires", "borracha"};
// "gas" has 3 bytes and so counts only as a whole word; otherwise "gasto", a keyword of `kWear`,
// would ask about fuel too.
constexpr W kFuel[] = {"combustivel", "gasolina", "fuel", "tanque", "tank", "gas"};
constexpr W kLap[] = {"volta", "voltas", "lap", "laps", "tempo", "time"};
constexpr W kSilence[] = {"silencio", "cala",    "quieto",     "quiet",
                          "silence",  "shut up", "fica quieto"};
constexpr W kTalk[] = {"pode falar", "volta a falar", "fala comigo",
                       "talk to me", "you can talk",  "radio on"};
constexpr W kLess[] = {"fala menos", "menos", "less", "fewer"};
constexpr W kMore[] = {"fala mais", "more updates", "talk more", "mais informacao"};
constexpr W kRepeat[] = {"repete", "repetir",   "repeat",    "de novo",
                         "again",  "say again", "come again"};
constexpr W kRemind[] = {"me chama", "me avisa", "chama", "avisa", "remind", "call me"};
constexpr W kBox[] = {"box", "boxe", "pit", "parar", "parada"};
// "quantas voltas" and "how many laps" are also in `kFuelLaps` and `kRemaining`, so the group
// alone does not settle the question: the other words and the order of the tests do.
constexpr W kAge[] = {"idade", "quantas voltas", "how old", "how many laps", "age", "laps on"};
constexpr W kWear[] = {"desgaste", "gasto", "gastos", "wear", "worn"};
constexpr W kPressure[] = {"pressao", "pressoes", "pressure", "pressures", "calibragem"};
constexpr W kBrake[] = {"freio", "freios", "brake", "brakes"};
constexpr W kEngine[] = {"agua", "oleo", "motor", "water", "oil", "engine"};
constexpr W kDamageShort[] = {"dano", "danos", "damage"};
// "quebr" is a stem: at 5 bytes it matches at the start of a word and so covers "quebrou" and
// "quebrado".
constexpr W kDamage[] = {"dano", "danos", "damage", "quebr", "estrago", "avaria"};
constexpr W kWeather[] = {
    "clima", "chuva", "chover", "weather", "rain", "temperatura da pista", "track temp", "pista"};
constexpr W kPitNeed[] = {"preciso parar", "quando parar",    "parar quando",      "need to pit",
                          "when do i pit", "when to pit",     "do i need to stop", "should i pit",
                          "vou parar",     "tenho que parar", "box quando"};
constexpr W kFuelEnd[] = {"chega",   "fim",    "final",  "end",
                          "make it", "enough", "finish", "da pra terminar"};
constexpr W kFuelUse[] = {"consumo", "por volta",   "per lap", "usage",
                          "using",   "consumption", "gastando"};
constexpr W kFuelAdd[] = {"colocar", "coloco", "abastecer", "botar", "add", "refuel", "put in"};
constexpr W kFuelLaps[] = {"quantas voltas", "how many laps", "voltas", "laps"};
constexpr W kLeader[] = {"lider", "leader", "primeiro colocado"};
constexpr W kWho[] = {"quem", "who", "piloto", "driver"};
constexpr W kAhead[] = {"frente", "ahead", "in front", "front"};
constexpr W kBehind[] = {"tras", "atras", "behind", "back"};
constexpr W kStatus[] = {"situacao",   "resumo",         "status",    "update", "como estamos",
                         "how are we", "how we looking", "relatorio", "report"};
constexpr W kWhere[] = {"onde", "where"};
// "perdendo" and "losing" are in `kDelta` as well, so a sentence with either one satisfies both
// groups.
constexpr W kLosing[] = {"perco", "perdendo", "lento", "losing", "slow", "lose"};
constexpr W kDelta[] = {"ganhando", "perdendo", "delta",     "comparado",
                        "gaining",  "losing",   "up or down"};
constexpr W kPace[] = {"ritmo", "media", "pace", "average"};
constexpr W kFastest[] = {"mais rapida", "fastest", "volta rapida"};
constexpr W kRace[] = {"corrida", "geral", "race", "overall", "da prova"};
// Both phrases contain a keyword of `kFastest` ("fastest", "mais rapida"), so a test for the
// narrower meaning has to come before one that settles for `kFastest`.
constexpr W kFastestLap[] = {"fastest lap", "volta mais rapida"};
constexpr W kBest[] = {"melhor", "best", "recorde"};
constexpr W kLast[] = {"ultima", "last", "anterior", "previous"};
constexpr W kRemaining[] = {"faltam", "falta",          "restam",        "left",        "remaining",
                            "to go",  "quantas voltas", "how many laps", "quanto tempo"};
// "p" counts only when it stands alone as a word; as a prefix it would match "pneu" or "pista".
constexpr W kPosition[] = {"posicao", "colocado", "position", "where am i", "onde estou", "p"};
constexpr W kBestShort[] = {"melhor", "best"};

// In the order of `KeywordGroup`.
constexpr std::span<const W> kGroups[] = {
    kTyre,    kFuel,    kLap,        kSilence, kTalk,     kLess,      kMore,     kRepeat,
    kRemind,  kBox,     kAge,        kWear,    kPressure, kBrake,     kEngine,   kDamageShort,
    kDamage,  kWeather, kPitNeed,    kFuelEnd, kFuelUse,  kFuelAdd,   kFuelLaps, kLeader,
    kWho,     kAhead,   kBehind,     kStatus,  kWhere,    kLosing,    kDelta,    kPace,
    kFastest, kRace,    kFastestLap, kBest,    kLast,     kRemaining, kPosition, kBestShort,
};
// Checks the number of rows, not their order: two swapped rows still compile and give each group
// the other's keywords. A new group needs its enumerator, its row at the same place and a higher
// `kKeywordGroupCount`.
static_assert(std::size(kGroups) == kKeywordGroupCount);

constexpr std::pair<W, std::uint32_t> kUnits[] = {
    {"zero", 0},       {"um", 1},         {"uma", 1},       {"one", 1},        {"dois", 2},
    {"two", 2},        {"tres", 3},       {"three", 3},     {"quatro", 4},     {"four", 4},
    {"cinco", 5},      {"five", 5},       {"seis", 6},      {"six", 6},        {"sete", 7},
    {"seven", 7},      {"oito", 8},       {"eight", 8},     {"nove", 9},       {"nine", 9},
    {"dez", 10},       {"ten", 10},       {"onze", 11},     {"eleven", 11},    {"doze", 12},
    {"twelve", 12},    {"treze", 13},     {"thirteen", 13}, {"quatorze", 14},  {"catorze", 14},
    {"fourteen", 14},  {"quinze", 15},    {"fifteen", 15},  {"dezesseis", 16}, {"sixteen", 16},
    {"dezessete", 17}, {"seventeen", 17}, {"dezoito", 18},  {"eighteen", 18},  {"dezenove", 19},
    {"nineteen", 19},
};
// Kept apart from the units so that the parser can add the two: "vinte e tres" is 20 + 3 = 23.
// "dez" and "ten" are in `kUnits`, since no unit follows them.
constexpr std::pair<W, std::uint32_t> kTens[] = {
    {"vinte", 20},    {"twenty", 20}, {"trinta", 30},    {"thirty", 30},
    {"quarenta", 40}, {"forty", 40},  {"cinquenta", 50}, {"fifty", 50},
    {"sessenta", 60}, {"sixty", 60},  {"setenta", 70},   {"seventy", 70},
    {"oitenta", 80},  {"eighty", 80}, {"noventa", 90},   {"ninety", 90},
};

// Takes the array by reference so that its length is deduced; a linear scan is enough for tables
// this small.
template <std::size_t N>
std::optional<std::uint32_t> look_up(const std::pair<W, std::uint32_t> (&table)[N], W word) {
  for (const auto& [text, value] : table)
    if (text == word) return value;
  // A missing word gives none, not 0, because "zero" is a real entry with the value 0.
  return std::nullopt;
}

}  // namespace

// Indexes without a range check, so `group` must be a declared enumerator: `Box` is 9 and gives
// the tenth row, `kBox`.
std::span<const std::string_view> keyword_group(KeywordGroup group) {
  return kGroups[static_cast<std::size_t>(group)];
}

std::optional<std::uint32_t> number_word_value(std::string_view word) {
  return look_up(kUnits, word);
}

std::optional<std::uint32_t> tens_word_value(std::string_view word) { return look_up(kTens, word); }

}  // namespace varnell_core::max
