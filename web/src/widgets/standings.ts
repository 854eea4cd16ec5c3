// The engine's standings as the race renderers read them, and the timing tower's rules: which
// cars it shows, their names and the gap texts.
import { isRecord } from "../host/types";

export interface CarStanding {
  position: number;
  player: boolean;
  number: string | null;
  name: string;
  gapMs: number | null;
  lapsDown: number;
  lastLapMs: number | null;
  bestLapMs: number | null;
  out: boolean;
  inPit: boolean;
  lapFraction: number | null;
  x: number | null;
  z: number | null;
  // The engineer page's timing tower also reads these; null where the game does not send them.
  team: string | null;
  class: string | null;
  classPosition: number | null;
  laps: number | null;
  intervalMs: number | null;
  tyre: string | null;
  tyreAgeLaps: number | null;
  pitStops: number | null;
}

const finiteOrNull = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const countOrNull = (value: unknown) => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null);
const textOrNull = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value : null);

export function readStanding(value: unknown): CarStanding | null {
  if (!isRecord(value)) return null;
  const number = value.number;
  return {
    position: finiteOrNull(value.position) ?? 0,
    player: value.player === true,
    number: typeof number === "string" ? number : typeof number === "number" && Number.isFinite(number) ? String(number) : null,
    name: typeof value.name === "string" ? value.name : "",
    gapMs: finiteOrNull(value.gapMs),
    lapsDown: Math.max(0, Math.floor(finiteOrNull(value.lapsDown) ?? 0)),
    lastLapMs: finiteOrNull(value.lastLapMs),
    bestLapMs: finiteOrNull(value.bestLapMs),
    out: value.out === true,
    inPit: value.inPit === true,
    lapFraction: finiteOrNull(value.lapFraction),
    x: finiteOrNull(value.x),
    z: finiteOrNull(value.z),
    team: textOrNull(value.team),
    class: textOrNull(value.class),
    classPosition: countOrNull(value.classPosition),
    laps: countOrNull(value.laps),
    intervalMs: finiteOrNull(value.intervalMs),
    tyre: textOrNull(value.tyre),
    tyreAgeLaps: countOrNull(value.tyreAgeLaps),
    pitStops: countOrNull(value.pitStops),
  };
}

// The cars with a known position, in position order.
export function rankedCars(standings: readonly unknown[]): CarStanding[] {
  const cars: CarStanding[] = [];
  for (const entry of standings) {
    const car = readStanding(entry);
    if (car && car.position > 0) cars.push(car);
  }
  return cars.sort((a, b) => a.position - b.position);
}

export type TowerFocus = "me" | "top";

// The car indices the tower shows, top to bottom; null is the separator under a pinned leader.
export function towerWindow(rows: number, playerIndex: number, cars: number, focus: TowerFocus, pinLeader: boolean): (number | null)[] {
  if (cars <= 0) return [];
  const shown = Math.min(cars, Math.max(1, Math.floor(rows)));
  let start = 0;
  if (shown < cars && focus === "me" && playerIndex >= 0 && playerIndex < cars) start = Math.min(cars - shown, Math.max(0, playerIndex - Math.floor((shown - 1) / 2)));
  const window: (number | null)[] = Array.from({ length: shown }, (_, at) => start + at);
  // With fewer than three rows a pinned leader would hide every other car.
  if (pinLeader && start > 0 && shown >= 3) window.splice(0, 2, 0, null);
  return window;
}

export type NameStyle = "last" | "full" | "code";

export function towerName(name: string, style: NameStyle): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== "");
  if (words.length === 0) return "—";
  const last = words[words.length - 1] as string;
  if (style === "full") return words.join(" ");
  if (style === "code") return [...last].slice(0, 3).join("").toUpperCase();
  return last;
}

const kMinus = "\u2212";

// "+" or "−" and seconds: 3 decimals below 60 s, else 1.
export function signedTime(ms: number): string {
  const seconds = Math.abs(ms) / 1000;
  const sign = ms < 0 ? kMinus : "+";
  return `${sign}${seconds.toFixed(seconds < 60 ? 3 : 1)}`;
}

export interface GapTexts {
  leader: string;
  lapLetter: string;
}

export function leaderGapText(car: CarStanding, texts: GapTexts): string {
  if (car.position === 1) return texts.leader;
  if (car.lapsDown > 0) return `+${car.lapsDown}${texts.lapLetter}`;
  if (car.gapMs === null) return "—";
  return signedTime(car.gapMs);
}

// The car's gap to the player: by the gaps to the leader when both are known on the lead lap,
// else by best laps; below 0 the car is ahead.
export function myGap(car: CarStanding, me: CarStanding | undefined): number | null {
  if (!me) return null;
  if (car.gapMs !== null && me.gapMs !== null && car.lapsDown === 0 && me.lapsDown === 0) return car.gapMs - me.gapMs;
  if (car.bestLapMs !== null && me.bestLapMs !== null) return car.bestLapMs - me.bestLapMs;
  return null;
}
