// The engine's session snapshot as the renderers read it, each list bounded and each entry
// checked; read once per snapshot object.
import { isRecord } from "../host/types";

export interface SessionLap {
  number: number;
  timeMs: number;
  valid: boolean;
  estimated: boolean;
  fuelUsed: number | null;
  maxSpeed: number; // m/s, NaN when unknown
}

export interface SessionSectors {
  boundaries: number[];
  last: (number | null)[];
  best: (number | null)[];
  reference: (number | null)[];
  currentIndex: number;
}

export interface TracePoint {
  x: number;
  z: number;
  speed: number;
  throttle: number;
  brake: number;
  gear: number;
}

export interface SessionView {
  sessionId: string;
  laps: SessionLap[];
  sectors: SessionSectors;
  trackId: string;
  points: [number, number][];
  trackSectors: number[];
  lengthM: number;
  trace: TracePoint[];
}

const kMaxLaps = 5_000;
const kMaxPoints = 50_000;
const kMaxSectors = 64;

const num = (value: unknown, fallback = Number.NaN) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const nullable = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const list = (value: unknown, limit: number): unknown[] => (Array.isArray(value) ? value.slice(0, limit) : []);

function readLap(value: unknown): SessionLap | null {
  if (!isRecord(value)) return null;
  return {
    number: num(value.number, 0),
    timeMs: num(value.timeMs),
    valid: value.valid !== false,
    estimated: value.estimated === true,
    fuelUsed: nullable(value.fuelUsed),
    maxSpeed: num(value.maxSpeed),
  };
}

function readPoint(value: unknown): [number, number] | null {
  if (!Array.isArray(value)) return null;
  const x = num(value[0]);
  const z = num(value[1]);
  return Number.isFinite(x) && Number.isFinite(z) ? [x, z] : null;
}

function readTrace(value: unknown): TracePoint | null {
  if (!isRecord(value)) return null;
  const x = num(value.x);
  const z = num(value.z);
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  return { x, z, speed: num(value.speed), throttle: num(value.throttle), brake: num(value.brake), gear: num(value.gear) };
}

function keep<T>(values: unknown[], read: (value: unknown) => T | null): T[] {
  const out: T[] = [];
  for (const value of values) {
    const item = read(value);
    if (item !== null) out.push(item);
  }
  return out;
}

const kEmpty: SessionView = {
  sessionId: "",
  laps: [],
  sectors: { boundaries: [], last: [], best: [], reference: [], currentIndex: -1 },
  trackId: "",
  points: [],
  trackSectors: [],
  lengthM: Number.NaN,
  trace: [],
};

const cache = new WeakMap<object, SessionView>();

// The session event's payload comes checked (host/event_check.ts); this view bounds its lists and
// keeps what the widgets draw from it.
export function sessionView(snapshot: object | null): SessionView {
  if (!snapshot) return kEmpty;
  const cached = cache.get(snapshot);
  if (cached) return cached;
  const session = snapshot as Record<string, unknown>;
  const sectors = isRecord(session.sectors) ? session.sectors : {};
  const track = isRecord(session.track) ? session.track : {};
  const view: SessionView = {
    sessionId: typeof session.sessionId === "string" ? session.sessionId : "",
    laps: keep(list(session.laps, kMaxLaps), readLap),
    sectors: {
      boundaries: list(sectors.boundaries, kMaxSectors).filter((value): value is number => num(value) > 0 && num(value) < 1),
      last: list(sectors.last, kMaxSectors).map(nullable),
      best: list(sectors.best, kMaxSectors).map(nullable),
      reference: list(sectors.reference, kMaxSectors).map(nullable),
      currentIndex: num(sectors.currentIndex, -1),
    },
    trackId: typeof track.id === "string" ? track.id : "",
    points: keep(list(track.points, kMaxPoints), readPoint),
    trackSectors: list(track.sectors, kMaxSectors).filter((value): value is number => Number.isFinite(num(value))),
    lengthM: num(track.lengthM),
    trace: keep(list(session.referenceTrace, kMaxPoints), readTrace),
  };
  cache.set(snapshot, view);
  return view;
}
