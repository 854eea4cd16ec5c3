// The marking card's pure parts: the mark id, the heading from the car's travel, the status
// line's key, and the mark made from a stopped car with its comparison against the estimate.
import type { TrackMap } from "../trackmap/map";
import { alongTrackM, nearestBoard, trackIdentity } from "./geometry";
import type { MarkFields } from "./records";

export const kStoppedBelowMps = 0.55;
export const kHeadingAfterM = 1.5;
export const kAheadM = 0.8;
export const kCompareUpToM = 400;
export const kFootM = 0.3048;
export const kBoardNumbers = [300, 250, 200, 150, 100, 50] as const;

// Braking boards belong to circuits: Forza Horizon's open roads have none.
const kGamesWithoutBoards: ReadonlySet<string> = new Set(["fh"]);
export const gameHasBoards = (game: string) => !kGamesWithoutBoards.has(game);

const kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// The creation time in base 36, "-", and 6 random base-36 characters (bytes of 252 and up are
// drawn again, so each character is equally likely).
export function markId(nowMs: number, random: (bytes: Uint8Array) => void): string {
  let tail = "";
  const bytes = new Uint8Array(16);
  while (tail.length < 6) {
    random(bytes);
    for (const byte of bytes) if (byte < 252 && tail.length < 6) tail += kDigits[byte % 36];
  }
  return `${Math.floor(nowMs).toString(36)}-${tail}`;
}

export const roundTenth = (value: number) => Math.round(value * 10) / 10;

// Where the estimate puts the board: the corner entry less the board's distance in metres.
export function estimatedM(entryM: number, n: number, feet: boolean): number {
  return roundTenth(entryM - n * (feet ? kFootM : 1));
}

export const isStopped = (speed: number) => Number.isFinite(speed) && speed < kStoppedBelowMps;

// The unit vector of the car's last 1.5 m of travel; zero until it has moved that far.
export class HeadingTracker {
  hx = 0;
  hz = 0;
  private refX = Number.NaN;
  private refZ = Number.NaN;

  update(x: number, z: number): void {
    if (!Number.isFinite(x) || !Number.isFinite(z)) return;
    if (!Number.isFinite(this.refX)) {
      this.refX = x;
      this.refZ = z;
      return;
    }
    const dx = x - this.refX;
    const dz = z - this.refZ;
    const length = Math.hypot(dx, dz);
    if (length <= kHeadingAfterM) return;
    this.hx = dx / length;
    this.hz = dz / length;
    this.refX = x;
    this.refZ = z;
  }
}

export type StatusKey = "boards.mark.noPosition" | "boards.mark.noCar" | "boards.mark.noTrack" | "boards.mark.stop" | "boards.mark.ready";

export interface CarState {
  reportsPosition: boolean; // the game's channels carry the position at all
  x: number;
  z: number;
  speed: number;
  trackMatched: boolean;
}

export function statusKey(car: CarState): StatusKey {
  if (!car.reportsPosition) return "boards.mark.noPosition";
  if (!Number.isFinite(car.x) || !Number.isFinite(car.z)) return "boards.mark.noCar";
  if (!car.trackMatched) return "boards.mark.noTrack";
  return isStopped(car.speed) ? "boards.mark.ready" : "boards.mark.stop";
}

export const canMark = (car: CarState) => statusKey(car) === "boards.mark.ready";

export const trackName = (map: Pick<TrackMap, "name" | "layout">) => (map.layout ? `${map.name} · ${map.layout}` : map.name);

export const boardLabel = (n: number, feet: boolean) => (feet ? `${n} ft` : `${n}`);

export interface Choice {
  n: number;
  feet: boolean;
  left: boolean;
}

export type MarkReport = { key: "boards.mark.doneVs"; values: { n: string; m: number; dir: "after" | "before" } } | { key: "boards.mark.done"; values: { n: string } };

// The mark of a board 0.8 m ahead of the stopped car, matched against the map's board of that
// number and the centre line, and what the card reports about it.
export function markFromCar(map: TrackMap, gameId: string, choice: Choice, x: number, z: number, hx: number, hz: number): { fields: MarkFields; report: MarkReport } {
  const bx = x + kAheadM * hx;
  const bz = z + kAheadM * hz;
  const match = nearestBoard(map, choice.n, bx, bz);
  const along = alongTrackM(map, bx, bz);
  const markedM = choice.n * (choice.feet ? kFootM : 1);
  const fields: MarkFields = {
    gameId,
    trackKey: trackIdentity(map) ?? "",
    trackName: trackName(map),
    n: choice.n,
    feet: choice.feet,
    left: choice.left,
    x: roundTenth(bx),
    z: roundTenth(bz),
    entryM: match ? match.entryM : null,
    estimatedM: match ? estimatedM(match.entryM, choice.n, choice.feet) : null,
    alongM: along,
    corner: match ? match.corner : null,
  };
  const n = boardLabel(choice.n, choice.feet);
  if (match && along !== null) {
    const d = along - (match.entryM - markedM);
    if (Math.abs(d) <= kCompareUpToM) return { fields, report: { key: "boards.mark.doneVs", values: { n, m: Math.round(Math.abs(d)), dir: d >= 0 ? "after" : "before" } } };
  }
  return { fields, report: { key: "boards.mark.done", values: { n } } };
}
