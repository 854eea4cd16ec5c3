// The pit loss per track: learned from the user's own measured stops, or set by hand (which
// wins), both kept in the settings by track key.
import type { ManualPitLoss, PitLoss } from "../settings/defaults";
import { updateLearnedPitLoss } from "../settings/helpers";
import type { Baseline } from "./baseline";

// "gt7:suzuka-east", else "gt7:Suzuka" from the name; "?" for an unknown game; null with
// neither a track key nor a track name.
export function sessionTrackKey(gameId: string, trackKey: string, trackName: string): string | null {
  const track = trackKey.trim() || trackName.trim();
  if (track === "") return null;
  return `${gameId || "?"}:${track}`;
}

export type PitLossSource = "manual" | "measured" | "learned";

export interface OfferedPitLoss {
  seconds: number;
  source: PitLossSource;
}

export function offeredPitLoss(key: string | null, medianS: number | null, learned: readonly PitLoss[], manual: readonly ManualPitLoss[]): OfferedPitLoss | null {
  const own = key === null ? undefined : manual.find((entry) => entry.key === key);
  if (own) return { seconds: own.seconds, source: "manual" };
  if (medianS !== null) return { seconds: medianS, source: "measured" };
  const saved = key === null ? undefined : learned.find((entry) => entry.key === key);
  return saved ? { seconds: saved.seconds, source: "learned" } : null;
}

// The learned list with this session's measured stops folded in (unchanged without a track key,
// without a measured loss, or when the session was already counted).
export function rememberPitLoss(list: PitLoss[], key: string | null, trackName: string, sessionId: string, baseline: Baseline, now: number): PitLoss[] {
  if (key === null || baseline.medianS === null || baseline.losses.length === 0) return list;
  return updateLearnedPitLoss(list, key, trackName, sessionId, { seconds: baseline.medianS, stops: baseline.losses.length }, now);
}
