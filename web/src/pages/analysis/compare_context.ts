// How far two compared laps were recorded under the same conditions: one row per recorded
// field with its status, the counts of the panel's badge and the cautions of each side.
import { isRecord } from "../../host/types";

export type ContextRowId = "game" | "car" | "track" | "sessionType" | "fuel" | "setup" | "contextOrigin" | "source" | "gameVersion" | "bop" | "weather" | "tyreCompound";

export type ContextStatus = "same" | "different" | "unknown";

export interface ContextRow {
  id: ContextRowId;
  status: ContextStatus;
  // Setup only: the two setups do not hold the same parameters.
  partial: boolean;
}

export type CautionKind = "invalid" | "estimated" | "rewind" | "drift" | "offTrack" | "demo" | "replay" | "lateFuel";

export interface Caution {
  // 0 = lap A, 1 = lap B.
  side: 0 | 1;
  kind: CautionKind;
}

export interface ContextComparison {
  rows: ContextRow[];
  counts: { different: number; unknown: number };
  cautions: Caution[];
  // Keys whose values differ between two usable setups (empty otherwise), sorted.
  setupDifferences: string[];
}

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (isRecord(v) ? v : {});

// A first fuel sample later than this into the lap no longer tells the fuel at the start.
const kLateFuelMs = 1_000;
// Far above any real setup.
const kMaxSetupItems = 500;

export function knownText(v: unknown): v is string {
  if (typeof v !== "string") return false;
  const trimmed = v.trim();
  return trimmed !== "" && trimmed !== "unknown";
}

function compareTexts(a: unknown, b: unknown): ContextStatus {
  if (!knownText(a) || !knownText(b)) return "unknown";
  return a === b ? "same" : "different";
}

function compareAmong(a: unknown, b: unknown, allowed: readonly string[]): ContextStatus {
  const known = (v: unknown) => typeof v === "string" && allowed.includes(v);
  if (!known(a) || !known(b)) return "unknown";
  return a === b ? "same" : "different";
}

const sampleOk = (v: unknown) => typeof v === "number" && Number.isFinite(v) && v >= 0;

function compareFuel(a: Rec, b: Rec): ContextStatus {
  const fa = a.fuelAtFirstSample;
  const fb = b.fuelAtFirstSample;
  if (!isRecord(fa) || !isRecord(fb) || !knownText(a.fuelUnit) || !knownText(b.fuelUnit)) return "unknown";
  if (a.fuelUnit !== b.fuelUnit) return "unknown";
  if (!sampleOk(fa.value) || !sampleOk(fb.value) || !sampleOk(fa.atMs) || !sampleOk(fb.atMs)) return "unknown";
  if (fa.atMs !== fb.atMs) return "unknown";
  return Math.round((fa.value as number) * 10) === Math.round((fb.value as number) * 10) ? "same" : "different";
}

// A setup as key → value, or null when it is empty, has an unknown key, a value that is not a
// finite number or a repeated key.
export function usableSetup(v: unknown): Map<string, number> | null {
  if (!Array.isArray(v) || v.length === 0 || v.length > kMaxSetupItems) return null;
  const out = new Map<string, number>();
  for (const item of v) {
    if (!isRecord(item) || !knownText(item.key) || typeof item.value !== "number" || !Number.isFinite(item.value)) return null;
    if (out.has(item.key)) return null;
    out.set(item.key, item.value);
  }
  return out;
}

function compareSetups(a: unknown, b: unknown): { row: ContextRow; differences: string[] } {
  const sa = usableSetup(a);
  const sb = usableSetup(b);
  if (!sa || !sb) return { row: { id: "setup", status: "unknown", partial: true }, differences: [] };
  const keys = [...new Set([...sa.keys(), ...sb.keys()])].sort();
  const differences = keys.filter((k) => sa.get(k) !== sb.get(k));
  const sameKeys = sa.size === sb.size && [...sa.keys()].every((k) => sb.has(k));
  const commonDiffers = differences.some((k) => sa.has(k) && sb.has(k));
  const status: ContextStatus = commonDiffers ? "different" : sameKeys ? "same" : "unknown";
  return { row: { id: "setup", status, partial: !sameKeys }, differences };
}

function cautionsOf(side: 0 | 1, c: Rec): Caution[] {
  const summary = rec(c.summary);
  const session = rec(c.session);
  const fuel = rec(c.fuelAtFirstSample);
  const positive = (v: unknown) => typeof v === "number" && v > 0;
  const kinds: [CautionKind, boolean][] = [
    ["invalid", summary.valid !== true || knownText(summary.invalidReason)],
    ["estimated", summary.estimated === true],
    ["rewind", positive(summary.rewinds)],
    ["drift", summary.drift === true],
    ["offTrack", positive(summary.offTrackEvents)],
    ["demo", session.source === "demo"],
    ["replay", session.source === "replay"],
    ["lateFuel", typeof fuel.atMs === "number" && fuel.atMs > kLateFuelMs],
  ];
  return kinds.filter(([, on]) => on).map(([kind]) => ({ side, kind }));
}

const kUnrecorded: readonly ContextRowId[] = ["gameVersion", "bop", "weather", "tyreCompound"];

// The comparison of the two entries of `contexts` (A, then B).
export function compareContext(contextA: unknown, contextB: unknown): ContextComparison {
  const a = rec(contextA);
  const b = rec(contextB);
  const sa = rec(a.session);
  const sb = rec(b.session);
  const text = (id: ContextRowId, key: string): ContextRow => ({ id, status: compareTexts(sa[key], sb[key]), partial: false });
  const setup = compareSetups(rec(a.summary).setup, rec(b.summary).setup);
  const rows: ContextRow[] = [
    text("game", "gameId"),
    text("car", "carKey"),
    text("track", "trackKey"),
    text("sessionType", "sessionType"),
    { id: "fuel", status: compareFuel(a, b), partial: false },
    setup.row,
    { id: "contextOrigin", status: compareAmong(sa.contextOrigin, sb.contextOrigin, ["telemetry", "manual", "legacy"]), partial: false },
    { id: "source", status: compareAmong(sa.source, sb.source, ["live", "imported", "demo", "replay"]), partial: false },
    ...kUnrecorded.map((id): ContextRow => ({ id, status: "unknown", partial: false })),
  ];
  const different = rows.filter((r) => r.status === "different").length;
  const unknown = rows.filter((r) => r.status === "unknown" || r.partial).length;
  return { rows, counts: { different, unknown }, cautions: [...cautionsOf(0, a), ...cautionsOf(1, b)], setupDifferences: setup.differences };
}
