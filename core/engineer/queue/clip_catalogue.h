#pragma once

// The 49 clips the race engineer speaks, as one table sorted by id. Each clip is one
// recording per language ("/voice/en/<id>.mp3", "/voice/pt-BR/<id>.mp3"); the table fixes
// the tier, urgency and limit each is raised with and whether the essential level admits it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/engineer_call.h"

namespace varnell_core::engineer::queue {

using CallTier = model::CallTier;

// How often a clip may be raised. The rules apply the limit; the table records it.
enum class ClipLimit : std::uint8_t {
  None,             // raised whenever its rule fires
  Cooldown,         // not again before `cooldown_ms` has passed
  OncePerStint,     // once between two pit exits (or refuels)
  OncePerSession,   // once between two resets
  PositionSpacing,  // 45 s between any two position calls
  GapLatch,         // once until the gap opens beyond 2.5 s again
  BattleCooldown,   // cooldown, and at most three in one battle
};

struct ClipSpec {
  std::string_view id;
  CallTier tier = CallTier::Info;
  bool urgent = false;
  ClipLimit limit = ClipLimit::None;
  double cooldown_ms = 0;  // for Cooldown and BattleCooldown
  bool essential = false;  // the essential level admits it (every critical clip passes too)
};

inline constexpr std::size_t kClipCount = 49;

namespace detail {
constexpr ClipSpec clip(std::string_view id, CallTier tier, bool urgent, ClipLimit limit,
                        double cooldown_s, bool essential) {
  return {id, tier, urgent, limit, cooldown_s * 1000, essential};
}
inline constexpr auto kInfo = CallTier::Info;
inline constexpr auto kImportant = CallTier::Important;
inline constexpr auto kCritical = CallTier::Critical;
}  // namespace detail

// Sorted by id; a clip's position is its `ClipId`.
inline constexpr std::array<ClipSpec, kClipCount> kClipCatalogue = [] {
  using detail::clip;
  using detail::kCritical;
  using detail::kImportant;
  using detail::kInfo;
  using L = ClipLimit;
  return std::array<ClipSpec, kClipCount>{
      clip("bandeira_01", kCritical, true, L::Cooldown, 30, true),  // yellow or double yellow
      clip("bandeira_02", kCritical, true, L::Cooldown, 20, true),  // green after a caution
      clip("bandeira_03", kCritical, true, L::Cooldown, 60, true),  // safety car
      clip("bandeira_04", kCritical, true, L::Cooldown, 60, true),  // blue flag
      clip("bandeira_05", kCritical, true, L::None, 0, true),       // red flag
      clip("box_01", kCritical, true, L::OncePerStint, 0, true),    // a tyre at 90 %: box now
      clip("box_03", kCritical, true, L::Cooldown, 60, true),       // pit lane without limiter
      clip("box_04", kImportant, true, L::Cooldown, 60, false),     // pit lane left
      clip("combustivel_01", kInfo, false, L::OncePerSession, 0, false),    // fuel will last
      clip("combustivel_02", kImportant, false, L::OncePerStint, 0, true),  // short 0.1-0.8
      clip("combustivel_03", kCritical, true, L::OncePerStint, 0, true),    // fuel critical
      clip("combustivel_04", kImportant, false, L::OncePerStint, 0, true),  // short 0.8-2
      clip("combustivel_05", kImportant, false, L::OncePerStint, 0, true),  // short over 2
      clip("final_01", kImportant, true, L::OncePerSession, 0, false),      // race finished
      clip("final_02", kImportant, true, L::OncePerSession, 0, false),      // race won
      clip("final_03", kImportant, true, L::OncePerSession, 0, false),      // second or third
      clip("final_04", kImportant, true, L::OncePerSession, 0, false),      // behind the grid
      clip("freio_01", kImportant, false, L::Cooldown, 240, false),         // brakes hot
      clip("freio_02", kImportant, false, L::None, 0, false),               // brakes cold
      clip("geral_03", kImportant, true, L::OncePerSession, 0, true),       // moving off
      clip("incidente_03", kCritical, true, L::Cooldown, 30, true),         // new damage
      clip("largada_02", kImportant, false, L::OncePerSession, 0, false),   // good start
      clip("pneu_01", kInfo, false, L::OncePerStint, 0, false),             // tyres warm
      clip("pneu_03", kImportant, false, L::Cooldown, 300, false),          // tyres hot
      clip("pneu_04", kImportant, false, L::OncePerStint, 0, false),        // front-left wear
      clip("pneu_05", kImportant, false, L::OncePerStint, 0, false),        // front-right
      clip("pneu_06", kImportant, false, L::OncePerStint, 0, false),        // rear-left
      clip("pneu_07", kImportant, false, L::OncePerStint, 0, false),        // rear-right
      clip("pneu_08", kImportant, false, L::OncePerStint, 0, false),        // tyres at 75 %
      clip("posicao_01", kImportant, false, L::PositionSpacing, 0, false),  // position gained
      clip("posicao_02", kImportant, false, L::PositionSpacing, 0, false),  // position lost
      clip("posicao_03", kImportant, false, L::PositionSpacing, 0, false),  // lead taken
      clip("posicao_04", kImportant, false, L::GapLatch, 0, false),         // car behind closing
      clip("posicao_05", kImportant, false, L::GapLatch, 0, false),         // closing on ahead
      clip("posicao_06", kCritical, true, L::BattleCooldown, 40, true),     // wheel to wheel
      clip("posicao_07", kInfo, false, L::None, 0, false),                  // battle over
      clip("saida_02", kImportant, true, L::OncePerSession, 0, true),       // cold tyres off
      clip("volta_01", kInfo, false, L::Cooldown, 270, false),              // personal best
      clip("volta_02", kImportant, false, L::Cooldown, 270, false),         // race best
      clip("volta_03", kInfo, false, L::Cooldown, 540, false),              // slow lap
      clip("volta_04", kInfo, false, L::Cooldown, 720, false),              // consistent
      clip("volta_05", kInfo, false, L::Cooldown, 540, false),              // sector 1 slow
      clip("volta_06", kInfo, false, L::Cooldown, 540, false),              // sector 2 slow
      clip("volta_07", kInfo, false, L::Cooldown, 540, false),              // sector 3 slow
      clip("volta_08", kInfo, false, L::Cooldown, 450, false),              // sector best
      clip("volta_09", kImportant, false, L::Cooldown, 270, false),         // invalidated
      clip("volta_10", kImportant, true, L::OncePerSession, 0, false),      // last lap
      clip("volta_11", kInfo, false, L::OncePerSession, 0, false),          // half distance
      clip("volta_12", kInfo, false, L::Cooldown, 900, false),              // improving
  };
}();

// A clip by its position in the catalogue.
struct ClipId {
  std::uint8_t index = 0;
  friend bool operator==(ClipId, ClipId) = default;
};

// The clip of an id known at compile time; an id outside the catalogue does not compile.
consteval ClipId clip_id(std::string_view id) {
  for (std::size_t i = 0; i < kClipCount; ++i)
    if (kClipCatalogue[i].id == id) return ClipId{static_cast<std::uint8_t>(i)};
  throw "unknown clip id";  // not a constant expression: the call fails to compile
}

// The clip of an id read at run time, or none.
std::optional<ClipId> find_clip(std::string_view id);

inline const ClipSpec& clip_spec(ClipId clip) { return kClipCatalogue[clip.index]; }

}  // namespace varnell_core::engineer::queue
