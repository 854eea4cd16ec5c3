// The race history panel's reading of a `session_race_history` answer: events, the last
// observation and its standings, pit visits paired from the pit events, and the lines shown.
import { isRecord } from "../../../host/types";

export interface RaceEvent {
  id: string;
  kind: string;
  atMs: number | null;
  lap: number | null;
  position: number | null;
  complete: boolean;
  durationMs: number | null;
  stationaryMs: number | null;
}

export interface Standing {
  position: number | null;
  name: string;
  team: string | null;
  class: string | null;
  number: string | null;
  laps: number | null;
  lastLapMs: number | null;
  bestLapMs: number | null;
  gapMs: number | null;
}

export interface Observation {
  observedAtMs: number | null;
  provenance: string;
  position: number | null;
  pitSignalAvailable: boolean;
  standings: Standing[];
}

export interface RaceHistory {
  events: RaceEvent[];
  observation: Observation | null;
  totalEvents: number;
}

export interface PitVisit {
  id: string;
  entry: RaceEvent | null;
  end: RaceEvent | null;
  interrupted: boolean;
}

const kMaxEvents = 5_000;
const kMaxStandings = 200;

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const int = (v: unknown): number | null => {
  const n = num(v);
  return n !== null && Number.isInteger(n) ? n : null;
};
const textOrNull = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : typeof v === "number" && Number.isFinite(v) ? String(v) : null);

function readEvent(v: unknown, at: number): RaceEvent | null {
  if (!isRecord(v) || typeof v.kind !== "string") return null;
  return {
    id: typeof v.id === "string" && v.id !== "" ? v.id : `event-${at}`,
    kind: v.kind,
    atMs: num(v.atMs),
    lap: int(v.lap),
    position: int(v.position),
    complete: v.complete === true,
    durationMs: num(v.durationMs),
    stationaryMs: num(v.stationaryMs),
  };
}

function readStanding(v: unknown): Standing | null {
  if (!isRecord(v)) return null;
  return {
    position: int(v.position),
    name: typeof v.name === "string" ? v.name : "",
    team: textOrNull(v.team),
    class: textOrNull(v.class),
    number: textOrNull(v.number),
    laps: int(v.laps),
    lastLapMs: num(v.lastLapMs),
    bestLapMs: num(v.bestLapMs),
    gapMs: num(v.gapMs),
  };
}

function readObservation(v: unknown): Observation | null {
  if (!isRecord(v)) return null;
  const standings = Array.isArray(v.standings)
    ? v.standings
        .slice(0, kMaxStandings)
        .map(readStanding)
        .filter((s): s is Standing => s !== null)
    : [];
  return {
    observedAtMs: num(v.observedAtMs),
    provenance: typeof v.provenance === "string" ? v.provenance : "",
    position: int(v.position),
    pitSignalAvailable: v.pitSignalAvailable === true,
    standings,
  };
}

export function readRaceHistory(answer: unknown): RaceHistory {
  const a = isRecord(answer) ? answer : {};
  const events = Array.isArray(a.events)
    ? a.events
        .slice(0, kMaxEvents)
        .map(readEvent)
        .filter((e): e is RaceEvent => e !== null)
    : [];
  const total = num(a.totalEvents);
  return { events, observation: readObservation(a.observation), totalEvents: total === null ? 0 : Math.max(0, Math.floor(total)) };
}

// Pit visits in event order: an entry opens a visit (emitting an open one without end), an exit
// or an interruption ends the open visit or stands alone without entry; an open visit at the
// end has no end.
export function pairPitVisits(events: readonly RaceEvent[]): PitVisit[] {
  const visits: PitVisit[] = [];
  let open: RaceEvent | null = null;
  const visitId = (entry: RaceEvent | null, end: RaceEvent | null) => `${entry?.id ?? "-"}/${end?.id ?? "-"}`;
  for (const event of events) {
    if (event.kind === "pitEntry") {
      if (open) visits.push({ id: visitId(open, null), entry: open, end: null, interrupted: false });
      open = event;
    } else if (event.kind === "pitExit" || event.kind === "pitInterrupted") {
      visits.push({ id: visitId(open, event), entry: open, end: event, interrupted: event.kind === "pitInterrupted" });
      open = null;
    }
  }
  if (open) visits.push({ id: visitId(open, null), entry: open, end: null, interrupted: false });
  return visits;
}

// Completed: not interrupted, ended by a complete pit exit with a measured duration.
export const isCompletedVisit = (visit: PitVisit) =>
  !visit.interrupted && visit.end !== null && visit.end.kind === "pitExit" && visit.end.complete && visit.end.durationMs !== null;

// The stationary coverage of a visit's end; null when missing, negative or not finite.
export function stationaryMs(visit: PitVisit): number | null {
  const ms = visit.end?.stationaryMs ?? null;
  return ms !== null && ms >= 0 ? ms : null;
}

// The standings by position, unknown positions last.
export function sortedStandings(standings: readonly Standing[]): Standing[] {
  return [...standings].sort((a, b) => (a.position ?? Number.POSITIVE_INFINITY) - (b.position ?? Number.POSITIVE_INFINITY));
}

// Team, class and "#number", whichever are set, joined by " · ".
export function standingDetail(s: Standing): string {
  return [s.team, s.class, s.number !== null ? `#${s.number}` : null].filter((part): part is string => part !== null && part !== "").join(" · ");
}

// The event count line: which message and its values.
export function eventCount(history: RaceHistory): { key: "eventCountPartial"; shown: number; total: number } | { key: "eventCountAll"; count: number } {
  const shown = history.events.length;
  return history.totalEvents > shown ? { key: "eventCountPartial", shown, total: history.totalEvents } : { key: "eventCountAll", count: shown };
}

const kEventKeys: Readonly<Record<string, string>> = {
  sessionStarted: "eventSessionStarted",
  lapCompleted: "eventLapCompleted",
  pitEntry: "eventPitEntry",
  pitExit: "eventPitExit",
  pitInterrupted: "eventPitInterrupted",
  sessionEnded: "eventSessionEnded",
};

// The message name of an event's text; an unknown kind reads as itself.
export const eventTextName = (kind: string) => (Object.prototype.hasOwnProperty.call(kEventKeys, kind) ? (kEventKeys[kind] as string) : kind);
