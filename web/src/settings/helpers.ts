// Pure functions over parts of the settings document: pit-loss lists, floating positions,
// the lap study layout and driver colours. All of them read outside data defensively.
import { isRecord } from "../host/types";
import { defaultTrackLayout, kDriverColors, type ManualPitLoss, type PitLoss, type StudyPanel } from "./defaults";

const kMaxPitLosses = 400;
const kMaxPitSessions = 30;
const kMaxTrackName = 160;
const kMaxPitKey = 240;
const kMaxPitSeconds = 600;

function round1(value: number): number {
  return Math.round(value * 10) / 10;
}

function validKey(key: unknown): key is string {
  return typeof key === "string" && key.length >= 1 && key.length <= kMaxPitKey;
}

function validSeconds(seconds: unknown): seconds is number {
  return typeof seconds === "number" && Number.isFinite(seconds) && seconds > 0 && seconds <= kMaxPitSeconds;
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// The learned list as stored: entries breaking a rule dropped, the last 400 kept.
export function readPitLosses(value: unknown): PitLoss[] {
  if (!Array.isArray(value)) return [];
  const out: PitLoss[] = [];
  for (const entry of value) {
    if (!isRecord(entry)) continue;
    const { key, trackName, seconds, stops, sessions, at } = entry;
    if (!validKey(key) || typeof trackName !== "string" || !validSeconds(seconds)) continue;
    if (!finite(stops) || !Number.isInteger(stops) || stops <= 0 || !finite(at)) continue;
    if (!Array.isArray(sessions) || !sessions.every((id) => typeof id === "string")) continue;
    out.push({
      key,
      trackName: trackName.slice(0, kMaxTrackName),
      seconds,
      stops,
      sessions: (sessions as string[]).slice(-kMaxPitSessions),
      at,
    });
  }
  return out.slice(-kMaxPitLosses);
}

export function readManualPitLosses(value: unknown): ManualPitLoss[] {
  if (!Array.isArray(value)) return [];
  const out: ManualPitLoss[] = [];
  for (const entry of value) {
    if (!isRecord(entry)) continue;
    const { key, trackName, seconds, at } = entry;
    if (!validKey(key) || typeof trackName !== "string" || !validSeconds(seconds) || !finite(at)) continue;
    out.push({ key, trackName: trackName.slice(0, kMaxTrackName), seconds, at });
  }
  return out.slice(-kMaxPitLosses);
}

// Sets, replaces or (with null seconds) removes the manual pit loss of a track.
export function updateManualPitLoss(list: ManualPitLoss[], key: string, trackName: string, seconds: number | null, now: number): ManualPitLoss[] {
  if (key === "") return list;
  const others = list.filter((entry) => entry.key !== key);
  if (seconds === null) return others.length === list.length ? list : others;
  if (!validSeconds(seconds)) return list;
  others.push({ key, trackName: trackName.slice(0, kMaxTrackName), seconds: round1(seconds), at: now });
  return others.slice(-kMaxPitLosses);
}

// Folds one session's measured pit stops into the track's learned pit loss.
export function updateLearnedPitLoss(list: PitLoss[], key: string, trackName: string, sessionId: string, sample: { seconds: number; stops: number }, now: number): PitLoss[] {
  if (key === "" || !(sample.seconds > 0) || !(sample.stops > 0)) return list;
  const old = list.find((entry) => entry.key === key);
  if (old?.sessions.includes(sessionId)) return list;
  const oldStops = old?.stops ?? 0;
  const stops = oldStops + sample.stops;
  const seconds = round1(((old?.seconds ?? 0) * oldStops + sample.seconds * sample.stops) / stops);
  const entry: PitLoss = {
    key,
    trackName: trackName.slice(0, kMaxTrackName),
    seconds,
    stops,
    sessions: [...(old?.sessions ?? []), sessionId].slice(-kMaxPitSessions),
    at: now,
  };
  return [...list.filter((item) => item.key !== key), entry].slice(-kMaxPitLosses);
}

const kFloatId = /^[a-z][a-z0-9.-]{0,40}$/;
const kMaxFloatEntries = 20;

export function readFloatPos(value: unknown): Record<string, { x: number; y: number }> {
  const out: Record<string, { x: number; y: number }> = {};
  if (!isRecord(value)) return out;
  for (const [id, position] of Object.entries(value).slice(0, kMaxFloatEntries)) {
    if (!kFloatId.test(id) || !isRecord(position)) continue;
    const { x, y } = position;
    if (finite(x) && finite(y) && x >= 0 && x <= 1 && y >= 0 && y <= 1) out[id] = { x, y };
  }
  return out;
}

interface PanelRule {
  minW: number;
  minH: number;
  w: number;
  h: number;
}

const kPanelRules: Record<StudyPanel["type"], PanelRule> = {
  laps: { minW: 3, minH: 3, w: 3, h: 5 },
  map: { minW: 3, minH: 4, w: 6, h: 8 },
  chart: { minW: 4, minH: 3, w: 12, h: 4 },
  minimap: { minW: 2, minH: 2, w: 3, h: 4 },
  gg: { minW: 2, minH: 3, w: 3, h: 5 },
};
const kMapLaps = ["both", "a", "b"];
const kMapLines = ["styles", "colors", "plain"];
const kChartChannels = ["speedGap", "speed", "throttle", "brake", "gear", "rpm", "steering", "gap"];
const kMaxPanels = 24;
const kMaxPanelId = 40;
const kColumns = 12;
const kRows = 16;

function oneOf(value: unknown, allowed: readonly string[], fallback: string): string {
  return typeof value === "string" && allowed.includes(value) ? value : fallback;
}

function size(value: unknown, min: number, max: number, fallback: number): number {
  return finite(value) ? Math.min(max, Math.max(min, Math.round(value))) : fallback;
}

export function normalizeTrackLayout(value: unknown): StudyPanel[] {
  if (!Array.isArray(value)) return defaultTrackLayout();
  const out: StudyPanel[] = [];
  const taken = new Set<string>();
  for (const entry of value.slice(0, kMaxPanels)) {
    if (!isRecord(entry) || typeof entry.type !== "string" || !Object.keys(kPanelRules).includes(entry.type)) continue;
    const type = entry.type as StudyPanel["type"];
    const rule = kPanelRules[type];
    let id = typeof entry.id === "string" && entry.id !== "" ? entry.id.slice(0, kMaxPanelId) : type;
    while (taken.has(id)) id += "+";
    taken.add(id);
    const panel: StudyPanel = {
      id,
      type,
      w: size(entry.w, rule.minW, kColumns, rule.w),
      h: size(entry.h, rule.minH, kRows, rule.h),
    };
    if (type === "map") {
      panel.laps = oneOf(entry.laps, kMapLaps, "both");
      panel.lines = oneOf(entry.lines, kMapLines, "styles");
    } else if (type === "chart") {
      panel.channel = oneOf(entry.channel, kChartChannels, "speed");
      panel.strips = typeof entry.strips === "boolean" ? entry.strips : true;
    }
    out.push(panel);
  }
  return out.length ? out : defaultTrackLayout();
}

const kColour = /^#[0-9a-fA-F]{6}$/;

// The colour of driver or lap `index`.
export function driverColor(list: readonly unknown[], index: number): string {
  const entry = list[index];
  if (typeof entry === "string" && kColour.test(entry)) return entry;
  const at = ((index % kDriverColors.length) + kDriverColors.length) % kDriverColors.length;
  return kDriverColors[at] ?? (kDriverColors[0] as string);
}
