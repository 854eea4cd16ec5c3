// Guided coaching: at most three braking zones worth practising, chosen by observed gain
// and shown in track order.
import { type FindingGroup, groupFindings } from "./groups";
import type { Finding, ReportZone, SessionReport } from "./types";

export const kMaxOpportunities = 3;

export interface Opportunity {
  zone: ReportZone;
  gainMs: number | null;
  // The group's findings coaching can act on, in the answer's order.
  items: Finding[];
  // The first item's kind: the exercise a training goal saves.
  exercise: string;
}

const kCoachable = new Set([
  "brakeLater",
  "brakeEarlier",
  "carryMoreSpeed",
  "harderInitialBrake",
  "fasterBrakeBuild",
  "earlierThrottle",
  "lessCoasting",
  "sectionLoss",
  "inconsistentBrakePoint",
  "lockups",
]);

// Kinds whose evidence needs a channel group the game may not send.
const kNeeds: Readonly<Record<string, readonly string[]>> = {
  brakeLater: ["brake"],
  brakeEarlier: ["brake"],
  harderInitialBrake: ["brake"],
  fasterBrakeBuild: ["brake"],
  inconsistentBrakePoint: ["brake"],
  lessCoasting: ["brake", "throttle"],
  earlierThrottle: ["throttle"],
  lockups: ["lockup"],
};

export function isUsableFinding(finding: Finding, missing: readonly string[]): boolean {
  if (!kCoachable.has(finding.kind)) return false;
  const needs = Object.prototype.hasOwnProperty.call(kNeeds, finding.kind) ? kNeeds[finding.kind] : undefined;
  return !needs?.some((group) => missing.includes(group));
}

// The braking point and brake peak rows of the evidence need the brake channel.
export const showsBrakeEvidence = (missing: readonly string[]) => !missing.includes("brake");

function opportunityOf(group: FindingGroup, report: SessionReport): Opportunity | null {
  if (group.zone === null) return null;
  const zone = report.zones.find((z) => z.zone === group.zone);
  if (!zone || zone.bestStartFraction === null || !Number.isFinite(zone.bestStartFraction)) return null;
  const items = group.items.filter((f) => isUsableFinding(f, report.missing));
  const first = items[0];
  if (!first) return null;
  return { zone, gainMs: group.gainMs, items, exercise: first.kind };
}

export function coachingOpportunities(report: SessionReport): Opportunity[] {
  if (report.notEnoughLaps || report.validLaps < 2) return [];
  const kept: Opportunity[] = [];
  for (const group of groupFindings(report.findings, "gain")) {
    const opportunity = opportunityOf(group, report);
    if (opportunity) kept.push(opportunity);
    if (kept.length === kMaxOpportunities) break;
  }
  return kept.sort((a, b) => a.zone.zone - b.zone.zone);
}

// Where "View section" opens the lap tab: the report lap of the zone's best pass (by id, else
// by number) with the zone's start as a fraction of the lap; null when that lap is not in
// the report, which disables the button.
export function sectionTarget(report: SessionReport, zone: ReportZone): { lap: number; lapId: string | null; timeMs: number; fraction: number } | null {
  const lap = (zone.bestLapId !== null ? report.laps.find((l) => l.lapId === zone.bestLapId) : undefined) ?? report.laps.find((l) => l.lap === zone.bestLap);
  if (!lap) return null;
  const fraction = Math.min(1, Math.max(0, zone.bestStartFraction ?? 0));
  return { lap: lap.lap, lapId: lap.lapId, timeMs: lap.timeMs, fraction };
}

export type SaveFailure = "limit" | "error";

// A failed `training_goal_create`: the goal limit has its own text.
export const saveFailureKind = (message: string): SaveFailure => (message.includes("training goal limit reached") ? "limit" : "error");

export const saveFailureKey = (kind: SaveFailure) => (kind === "limit" ? "coaching.limitReached" : "coaching.saveFailed");
