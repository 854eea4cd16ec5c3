// A `session_report` answer read leniently: it is outside input (an imported session's laps
// become a report too), so a field of the wrong type reads as absent, zero or empty, lists are
// capped, and no answer makes the block throw.
import { isRecord } from "../host/types";
import type { Finding, ReportLap, ReportZone, SessionReport, ZonePass } from "./types";

// Far above any real session; keeps a hostile answer from costing the page its memory.
const kMaxItems = 5_000;

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const numOr0 = (v: unknown) => num(v) ?? 0;
const id = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v.slice(0, 200) : null);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v.slice(0, kMaxItems) : []);

function readValues(v: unknown): Record<string, number> {
  const out: Record<string, number> = {};
  if (!isRecord(v)) return out;
  for (const [key, value] of Object.entries(v).slice(0, 64)) {
    if (typeof value === "number" && Number.isFinite(value) && key !== "__proto__") out[key] = value;
  }
  return out;
}

function readFinding(v: unknown): Finding | null {
  if (!isRecord(v) || typeof v.kind !== "string") return null;
  const zone = num(v.zone);
  return { kind: v.kind, zone: zone !== null && Number.isInteger(zone) ? zone : null, gainMs: num(v.gainMs), values: readValues(v.values) };
}

function readPass(v: unknown): ZonePass {
  const r = isRecord(v) ? v : {};
  return { startM: numOr0(r.startM), minKmh: numOr0(r.minKmh), peakBrake: numOr0(r.peakBrake), fullThrottleM: numOr0(r.fullThrottleM) };
}

function readZone(v: unknown): ReportZone | null {
  if (!isRecord(v)) return null;
  const zone = num(v.zone);
  if (zone === null || !Number.isInteger(zone)) return null;
  return {
    zone,
    startM: numOr0(v.startM),
    typical: readPass(v.typical),
    best: readPass(v.best),
    brakePointSpreadM: numOr0(v.brakePointSpreadM),
    typicalLossMs: numOr0(v.typicalLossMs),
    bestLap: numOr0(v.bestLap),
    bestLapId: id(v.bestLapId),
    bestStartFraction: num(v.bestStartFraction),
    lockupLaps: numOr0(v.lockupLaps),
  };
}

function readLap(v: unknown): ReportLap | null {
  if (!isRecord(v)) return null;
  return { lap: numOr0(v.lap), lapId: id(v.lapId), timeMs: numOr0(v.timeMs), valid: v.valid === true, lossMs: num(v.lossMs) };
}

const present = <T>(items: (T | null)[]): T[] => items.filter((x): x is T => x !== null);

export function readSessionReport(v: unknown): SessionReport {
  const r = isRecord(v) ? v : {};
  const best = isRecord(r.bestLap) ? r.bestLap : null;
  return {
    bestLap: best && num(best.timeMs) !== null ? { lap: numOr0(best.lap), lapId: id(best.lapId), timeMs: num(best.timeMs) as number } : null,
    theoreticalBestMs: num(r.theoreticalBestMs),
    averageMs: num(r.averageMs),
    consistencyMs: num(r.consistencyMs),
    validLaps: numOr0(r.validLaps),
    lapsAnalysed: numOr0(r.lapsAnalysed),
    notEnoughLaps: r.notEnoughLaps === true,
    missing: list(r.missing).filter((m): m is string => typeof m === "string"),
    findings: present(list(r.findings).map(readFinding)),
    notes: present(list(r.notes).map(readFinding)),
    zones: present(list(r.zones).map(readZone)),
    laps: present(list(r.laps).map(readLap)),
  };
}
