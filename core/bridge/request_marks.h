#pragma once

#include <cstdint>

// What a request row declares besides its name and handler: where it runs, what the app-data
// gate asks of it, which callers may ask for it, and what the shell does around its call.
// Every caller reads the same marks (the shell's router, the overlay server, the peer link),
// so a method's rules live on its row and nowhere else. Header of plain values only.
namespace varnell_core::bridge {

// Where the row's work runs: on the request's worker, or as a job on the blocking pool (it
// waits on a dialog, the network, a model or a large file).
enum class Pool : std::uint8_t { Worker, Blocking };

// What the app-data gate asks before the row runs. `Permit`: a write permit, held until the
// answer ("app data is being updated" while a data operation holds the gate). `Exclusive`:
// the row is a data operation that closes the gate itself; the request only finds no other
// operation running. `None`: answered before the gate, whatever holds it.
enum class Gate : std::uint8_t { Permit, Exclusive, None };

// A file path inside the params that the shell checks before the row runs. `EngineCommand`:
// `loadReplay` only with a path chosen in the open dialog or inside the data directory,
// `trackExport` only with one chosen in the save dialog.
enum class PathPolicy : std::uint8_t { None, EngineCommand };

// The "synced" event the shell sends the other windows after the row succeeded, with its
// `what`: "document" or "settings".
enum class Synced : std::uint8_t { None, Document, Settings };

// What a page of the overlay server gets when it asks for the row: the refusal "<name> is not
// available in the overlay", the row's answer through the overlay's request link (no write
// permit, no forwarding to a followed driver), or success with null and no effect (the page
// writes nothing and logs nothing).
enum class Overlay : std::uint8_t { Refused, Forwarded, WithoutEffect };

struct Marks {
  Pool pool = Pool::Worker;
  Gate gate = Gate::Permit;
  // Answered here while the app follows a driver; false: refused with "notWhileFollowing".
  bool while_following = true;
  Overlay overlay = Overlay::Refused;
  // On the engineer list: an engineer may ask for it over the peer link (and, while the app
  // follows a driver, it is the driver's to answer).
  bool from_engineer = false;
  PathPolicy paths = PathPolicy::None;
  Synced synced = Synced::None;

  friend constexpr bool operator==(const Marks&, const Marks&) = default;
};

// The two lists most rows of the core are on: the windows' and the engineers' (the gate's
// write permit, the worker); and besides those the overlay's.
inline constexpr Marks kEngineer{.from_engineer = true};
inline constexpr Marks kOverlayAndEngineer{.overlay = Overlay::Forwarded, .from_engineer = true};
// A row that changes this app's own stored data (setups, dashboard versions, sessions,
// reference laps, training goals) or hands a session out for upload: refused while the app
// follows a driver, whose data the windows show.
inline constexpr Marks kLocalWrite{.while_following = false};

}  // namespace varnell_core::bridge
