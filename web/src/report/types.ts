// The parts of a `session_report` answer the session analysis block reads. Speeds in the
// zones are km/h, distances metres, times milliseconds; lap ids are the store's text ids.
export interface Finding {
  kind: string;
  zone: number | null;
  gainMs: number | null;
  // Value key → number; the key says how it is shown (see finding_text.ts).
  values: Readonly<Record<string, number>>;
}

export interface ZonePass {
  startM: number;
  minKmh: number;
  peakBrake: number;
  fullThrottleM: number;
}

export interface ReportZone {
  zone: number;
  startM: number;
  typical: ZonePass;
  best: ZonePass;
  brakePointSpreadM: number;
  typicalLossMs: number;
  bestLap: number;
  bestLapId: string | null;
  // Where the zone starts on the best lap, 0–1 of the lap; null when unknown.
  bestStartFraction: number | null;
  lockupLaps: number;
}

export interface ReportLap {
  lap: number;
  lapId: string | null;
  timeMs: number;
  valid: boolean;
  lossMs: number | null;
}

export interface SessionReport {
  bestLap: { lap: number; lapId: string | null; timeMs: number } | null;
  theoreticalBestMs: number | null;
  averageMs: number | null;
  consistencyMs: number | null;
  validLaps: number;
  lapsAnalysed: number;
  notEnoughLaps: boolean;
  missing: string[];
  findings: Finding[];
  notes: Finding[];
  zones: ReportZone[];
  laps: ReportLap[];
}
