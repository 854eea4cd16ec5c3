// The game registry table. Texts are shown to the user as they stand here.
#include "games/game_registry.h"

#include <array>
#include <string>

#include "json/json.h"

namespace varnell_core::games {
namespace {

// The platform lists live at namespace scope because a descriptor holds a span, which does not own
// its elements: a list with a shorter life would leave `platforms` dangling. Rows may share one
// list, as the PC-only games share `kPc`.
constexpr std::string_view kPs[] = {"PS4", "PS5"};
constexpr std::string_view kF1Platforms[] = {"PS5", "Xbox Series", "PC"};
constexpr std::string_view kXboxPc[] = {"Xbox Series", "PC"};
// Element order matters here: `game_catalog_json` copies a list front to back, so "Xbox Series"
// comes first in the JSON for this one.
constexpr std::string_view kFhPlatforms[] = {"Xbox Series", "Xbox One", "PC", "PS5"};
constexpr std::string_view kPc[] = {"PC"};

// name, short, publisher, platforms, setupEn, setupPt, transport, id; GameId order.
// clang-format off
constexpr std::array<GameDescriptor, model::kGameCount> kRegistry = {{
    {"Gran Turismo 7", "GT7", "Polyphony Digital", kPs,
     "Nothing to enable in the game: enter the PlayStation IP and connect.",
     "Nada para ativar no jogo: informe o IP do PlayStation e conecte.",
     {TransportKind::Gt7Heartbeat, false, 33740}, model::GameId::Gt7},
    {"EA SPORTS F1 25", "F1 25", "EA / Codemasters", kF1Platforms,
     "Settings → Telemetry Settings: UDP Telemetry On, UDP Broadcast Mode Off, UDP IP "
     "Address = this device's IP, UDP Port 20777, UDP Send Rate 60 Hz, UDP Format "
     "2025.",
     "Configurações → Telemetria: Telemetria UDP Ligada, Modo broadcast Desligado, "
     "Endereço IP UDP = IP deste aparelho, Porta 20777, Taxa de envio 60 Hz, Formato "
     "UDP 2025.",
     {TransportKind::UdpListen, true, 20777}, model::GameId::F1},
    {"Forza Motorsport", "Forza", "Turn 10 / Xbox Game Studios", kXboxPc,
     "Settings → Gameplay & HUD → UDP Race Telemetry: Data Out On, Data Out IP Address "
     "= this device's IP, Data Out IP Port 5300, Data Out Packet Format Dash.",
     "Configurações → Jogabilidade e HUD → Telemetria UDP de corrida: Data Out Ligado, "
     "IP = IP deste aparelho, Porta 5300, Formato do pacote Dash.",
     {TransportKind::UdpListen, true, 5300}, model::GameId::Forza},
    {"Forza Horizon 4 / 5 / 6", "FH", "Playground Games / Xbox Game Studios", kFhPlatforms,
     "Settings → HUD and Gameplay: Data Out On, Data Out IP Address = this device's "
     "IP, Data Out IP Port 5300. Horizon does not say which road you are on: the map "
     "is learned from the route you drive. Free roam is not recorded; sprints are "
     "timed from start to finish.",
     "Configurações → HUD e Jogabilidade: Data Out Ligado, IP do Data Out = IP deste "
     "aparelho, Porta 5300. O Horizon não informa a pista: o mapa é aprendido pelo "
     "caminho que você dirige. O mundo aberto não é gravado; as sprints são "
     "cronometradas do início ao fim.",
     {TransportKind::UdpListen, true, 5300}, model::GameId::Fh},
    {"Assetto Corsa", "AC", "Kunos Simulazioni", kPc,
     "Nothing to enable: start a session on the PC, then connect with the PC's IP (UDP "
     "9996). On the same Windows PC the app can also read the game's shared memory.",
     "Nada para ativar: comece uma sessão no PC e conecte com o IP do PC (UDP 9996). "
     "No mesmo PC com Windows o app também lê a memória compartilhada do jogo.",
     {TransportKind::UdpRequest, false, 9996}, model::GameId::Ac},
    {"Assetto Corsa Competizione", "ACC", "Kunos Simulazioni", kPc,
     "Nothing to enable: run Varnell on the same Windows PC as the game.",
     "Nada para ativar: rode o Varnell no mesmo PC com Windows do jogo.",
     {TransportKind::SharedMemory, false, 0}, model::GameId::Acc},
    {"Assetto Corsa EVO", "AC EVO", "Kunos Simulazioni", kPc,
     "Nothing to enable: start a driving session in Assetto Corsa EVO and run Varnell "
     "on the same Windows PC.",
     "Nada para ativar: inicie uma sessão de pilotagem no Assetto Corsa EVO e rode o "
     "Varnell no mesmo PC com Windows.",
     {TransportKind::SharedMemory, false, 0}, model::GameId::AcEvo},
    {"Automobilista 2", "AMS2", "Reiza Studios", kPc,
     "Options → System: Shared Memory = Project CARS 2, UDP Protocol Version = Project "
     "CARS 2, UDP Frequency = 1 (fastest). The game broadcasts to your network on port "
     "5606.",
     "Opções → Sistema: Memória compartilhada = Project CARS 2, Versão do protocolo "
     "UDP = Project CARS 2, Frequência UDP = 1 (mais rápida). O jogo transmite para a "
     "sua rede na porta 5606.",
     {TransportKind::UdpListen, false, 5606}, model::GameId::Ams2},
    {"Le Mans Ultimate", "LMU", "Studio 397 / Motorsport Games", kPc,
     "Settings → Gameplay → Enable Plugins: On, then restart the game. Run Varnell on "
     "the same Windows PC.",
     "Configurações → Jogabilidade → Ativar plugins: Ligado e reinicie o jogo. Rode o "
     "Varnell no mesmo PC com Windows.",
     {TransportKind::SharedMemory, false, 0}, model::GameId::Lmu},
    {"iRacing", "iRacing", "iRacing.com Motorsport Simulations", kPc,
     "Nothing to enable: run Varnell on the same Windows PC as iRacing.",
     "Nada para ativar: rode o Varnell no mesmo PC com Windows do iRacing.",
     {TransportKind::SharedMemory, false, 0}, model::GameId::IRacing},
}};
// clang-format on

consteval bool rows_in_id_order() {
  // Compares each row's `id` with its index at compile time. `game_descriptor` uses the id as an
  // index without searching, so a row moved out of place would hand one game another game's texts
  // and port; the assertion below turns that into a build error.
  for (std::size_t i = 0; i < model::kGameCount; ++i)
    if (static_cast<std::size_t>(kRegistry[i].id) != i) return false;
  // Reached when ids and indexes agree in the full table, which also rules out a duplicated or
  // skipped id.
  return true;
}
static_assert(rows_in_id_order(), "registry rows must follow GameId order");

// Emits just the fields that mean something for the kind, so a consumer has to test for a key
// before reading it. F1 25 gives {"kind": "udpListen", "configurable": true, "port": 20777}, Gran
// Turismo 7 gives its kind and port 33740, and Assetto Corsa Competizione gives the kind alone.
json::Value transport_json(const Transport& transport) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(transport_kind_text(transport.kind));
  switch (transport.kind) {
    // The fall-through is deliberate: a listening game needs `port` as well, and the shared case
    // below writes it. A `break` here would drop the port from these rows. `configurable` is
    // written even when false, as for Automobilista 2.
    case TransportKind::UdpListen: out["configurable"] = transport.configurable; [[fallthrough]];
    case TransportKind::Gt7Heartbeat:
    case TransportKind::UdpRequest: out["port"] = transport.port; break;
    // The stored port of these rows is 0, a filler and no real port, so it is kept out of the
    // JSON.
    case TransportKind::SharedMemory: break;
  }
  return out;
}

}  // namespace

// The span refers to the constant table itself, so callers may keep it, and references to its
// rows, for the life of the program.
std::span<const GameDescriptor, model::kGameCount> game_registry() { return kRegistry; }

// A plain index with no range check: `id` must be one of the `kGameCount` ids the table holds. The
// row order asserted above is what makes the result the right game.
const GameDescriptor& game_descriptor(model::GameId id) {
  return kRegistry[static_cast<std::size_t>(id)];
}

// The returned views point at string literals, so they stay valid without a copy. These texts end
// up in the JSON as `kind`, so changing one changes what consumers have to match.
std::string_view transport_kind_text(TransportKind kind) {
  // There is no `default`, which lets a compiler with switch warnings point here when a kind is
  // added without a text.
  switch (kind) {
    case TransportKind::Gt7Heartbeat: return "gt7Heartbeat";
    case TransportKind::UdpListen: return "udpListen";
    case TransportKind::UdpRequest: return "udpRequest";
    case TransportKind::SharedMemory: return "sharedMemory";
  }
  // Reached just for a value outside the four enumerators, such as one cast from a stray integer;
  // it keeps the function from running off its end.
  return "sharedMemory";
}

// Builds a fresh array on each call by walking the table from first row to last, so the JSON
// inherits GameId order from the asserted row order.
json::Value game_catalog_json() {
  json::Value games = json::Value::array();
  for (const GameDescriptor& game : kRegistry) {
    // Declared inside the loop so that a game starts with an empty list; it is moved into the row
    // below and not read afterwards.
    json::Value platforms = json::Value::array();
    for (std::string_view p : game.platforms) platforms.push_back(std::string(p));
    json::Value row = json::Value::object();
    // The id goes through `model::game_id_value` instead of the table index, so the JSON form of
    // an id is decided in the model.
    row["id"] = model::game_id_value(game.id);
    row["name"] = std::string(game.name);
    row["short"] = std::string(game.short_);
    row["publisher"] = std::string(game.publisher);
    row["platforms"] = std::move(platforms);
    row["setupEn"] = std::string(game.setupEn);
    row["setupPt"] = std::string(game.setupPt);
    row["transport"] = transport_json(game.transport);
    games.push_back(std::move(row));
  }
  return games;
}

// Takes no input and reads nothing but the constant table, so repeated calls give equal answers.
json::Value games_request_answer() {
  json::Value out = json::Value::object();
  out["games"] = game_catalog_json();
  out["sharedMemory"] = true;
  return out;
}

}  // namespace varnell_core::games
