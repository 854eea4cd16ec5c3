// The likely reasons the faster lap gains in a braking zone, from the two passes through it.
import { fixed, speedText } from "../../report/format";
import type { Language } from "../../settings/defaults";
import type { Units } from "../../viewer/units";
import type { CompareZone } from "./compare_answer";

export type LossReasonKind = "brakesLater" | "brakesEarlier" | "moreSpeed" | "harderBrake" | "earlierThrottle" | "lessCoasting";

// The reason and its message placeholders, already in display form.
export interface LossReason {
  kind: LossReasonKind;
  values: Record<string, string>;
}

// Thresholds: metres of braking point, km/h of minimum speed, brake percent, metres of
// throttle point, seconds without pedals.
const kBrakeM = 5;
const kMinKmh = 2;
const kPeakBrake = 8;
const kThrottleM = 8;
const kCoastS = 0.15;

const set = (v: number | null): v is number => v !== null && Number.isFinite(v);

// Reasons in their fixed order; the faster side is B when A is slower (`deltaMs` > 0).
export function lossReasons(zone: CompareZone, lang: Language, units: Units): LossReason[] {
  const fast = zone.deltaMs > 0 ? zone.b : zone.a;
  const slow = zone.deltaMs > 0 ? zone.a : zone.b;
  const metres = (m: number) => fixed(lang, m, 0, " m");
  const out: LossReason[] = [];
  if (set(fast.startM) && set(slow.startM)) {
    const later = fast.startM - slow.startM;
    if (later >= kBrakeM) out.push({ kind: "brakesLater", values: { m: metres(later) } });
    else if (later <= -kBrakeM) out.push({ kind: "brakesEarlier", values: { m: metres(-later) } });
  }
  if (set(fast.minKmh) && set(slow.minKmh) && fast.minKmh - slow.minKmh >= kMinKmh) {
    out.push({ kind: "moreSpeed", values: { kmh: speedText({ lang, units, fuelUnit: "" }, (fast.minKmh - slow.minKmh) / 3.6) } });
  }
  if (set(fast.peakBrake) && set(slow.peakBrake) && fast.peakBrake - slow.peakBrake >= kPeakBrake) {
    out.push({ kind: "harderBrake", values: { a: fixed(lang, fast.peakBrake, 0, " %"), b: fixed(lang, slow.peakBrake, 0, " %") } });
  }
  if (set(fast.fullThrottleM) && set(slow.fullThrottleM) && slow.fullThrottleM - fast.fullThrottleM >= kThrottleM) {
    out.push({ kind: "earlierThrottle", values: { m: metres(slow.fullThrottleM - fast.fullThrottleM) } });
  }
  if (set(fast.coastS) && set(slow.coastS) && slow.coastS - fast.coastS >= kCoastS) {
    out.push({ kind: "lessCoasting", values: { s: fixed(lang, slow.coastS - fast.coastS, 1, " s") } });
  }
  return out;
}

export const lossReasonKey = (reason: LossReason) => `compare.l.${reason.kind}`;

// The lines of a zone's note: the faster lap's name, ": " and each reason, or the line text.
export function reasonLines(reasons: readonly LossReason[], fasterName: string, text: (key: string, values?: Record<string, string>) => string): string[] {
  if (reasons.length === 0) return [text("compare.l.line")];
  return reasons.map((r) => `${fasterName}: ${text(lossReasonKey(r), r.values)}`);
}
