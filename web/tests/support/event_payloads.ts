// Whole event payloads for tests and benchmarks: the page drops a payload that leaves its
// generated form, so a test names only the values it is about and these fill in the rest as
// the engine writes them for an empty record.
import type { CarStanding, EngineStatus, Frame, LapSummary, SessionSnapshot, SnapshotTrack, SectorSnapshot, TrackListEntry } from "../../generated/events";

export function framePayload(frame: Partial<Frame> = {}): Frame {
  return { seq: 0, t: 0, cap: 0, source: 0, v: [], ...frame };
}

export function statusPayload(status: Partial<EngineStatus> = {}): EngineStatus {
  return {
    source: "none",
    state: "DISCONNECTED",
    psIp: null,
    localPort: 0,
    mode: "AUTO",
    requested: null,
    packetType: null,
    packetId: null,
    packetsReceived: 0,
    packetRate: 0,
    lastPacketAgeMs: null,
    droppedEstimate: 0,
    packetLossPct: 0,
    heartbeatsSent: 0,
    heartbeatAgeMs: null,
    decryptErrors: 0,
    unknownSizes: 0,
    ignoredPackets: 0,
    discovering: false,
    messageKey: "conn.msg.idle",
    lastError: null,
    recording: false,
    replay: null,
    game: "gt7",
    ...status,
  };
}

export function lapPayload(lap: Partial<LapSummary> = {}): LapSummary {
  return {
    lapId: "",
    number: 0,
    timeMs: 0,
    estimated: false,
    valid: false,
    invalidReason: null,
    fuelUsed: null,
    avgSpeed: 0,
    maxSpeed: 0,
    fullThrottlePct: 0,
    brakingPct: 0,
    coastingPct: 0,
    offTrackEvents: 0,
    sectorTimes: [],
    hasSamples: false,
    hasTrace: false,
    rewinds: 0,
    drift: false,
    ...lap,
  };
}

type SessionParts = Omit<Partial<SessionSnapshot>, "track" | "sectors" | "laps"> & {
  track?: Partial<SnapshotTrack>;
  sectors?: Partial<SectorSnapshot>;
  laps?: Partial<LapSummary>[];
};

export function sessionPayload(session: SessionParts = {}): SessionSnapshot {
  const { track, sectors, laps, ...rest } = session;
  return {
    version: 0,
    sessionId: "",
    state: "WAITING",
    reference: null,
    referenceTrace: [],
    bestLap: null,
    ...rest,
    laps: (laps ?? []).map(lapPayload),
    track: { id: null, name: "Unknown Track", learning: true, probable: false, points: [], lengthM: 0, sectors: [], ...track },
    sectors: { boundaries: [], best: [null], last: [null], reference: [null], currentIndex: 0, ...sectors },
  };
}

export function standingPayload(car: Partial<CarStanding> = {}): CarStanding {
  return {
    position: 0,
    name: "",
    team: null,
    number: null,
    class: null,
    classPosition: null,
    laps: null,
    lastLapMs: null,
    bestLapMs: null,
    gapMs: null,
    lapsDown: null,
    intervalMs: null,
    inPit: false,
    pitStops: null,
    tyre: null,
    tyreAgeLaps: null,
    out: false,
    player: false,
    ...car,
  };
}

export function trackPayload(track: Partial<TrackListEntry> = {}): TrackListEntry {
  return { id: "", name: "", layout: "", created: 0, lengthM: 0, sampleCount: 0, sectors: [], points: [], current: false, ...track };
}
