// The texts of one stint: its heading, boundary, figures and hints, and each lap's pace line.
import { translate } from "../i18n";
import { fixed, kNoValue } from "../report/format";
import type { Language } from "../settings/defaults";
import { lapTimeText } from "../viewer/time_text";
import type { StintLapRow, StintRow } from "./answer";

const kBoundaryKeys: Readonly<Record<string, string>> = { start: "stints.start", pit: "stints.pit", gap: "stints.gap" };
const kExcludedKeys: Readonly<Record<string, string>> = {
  pit: "stints.excluded.pit",
  outLap: "stints.excluded.outLap",
  invalid: "stints.excluded.invalid",
  estimated: "stints.excluded.estimated",
  time: "stints.excluded.time",
};

const lapNumber = (lap: StintLapRow | undefined) => (lap?.number !== null && lap?.number !== undefined ? String(lap.number) : kNoValue);

// "Stint {n} · laps {first}–{last}", "—" for both ends of a stint without laps.
export function stintHeading(lang: Language, stint: StintRow, index: number): string {
  return translate(lang, "stints.heading", { n: index + 1, first: lapNumber(stint.laps[0]), last: lapNumber(stint.laps[stint.laps.length - 1]) });
}

export function boundaryText(lang: Language, boundary: string): string {
  const key = Object.prototype.hasOwnProperty.call(kBoundaryKeys, boundary) ? kBoundaryKeys[boundary] : undefined;
  return key ? translate(lang, key) : boundary;
}

export const lapTime = (ms: number | null) => (ms === null ? kNoValue : lapTimeText(ms));

export interface StintFigures {
  eligible: string;
  best: string;
  average: string;
  consistency: string;
  fuel: string;
  fuelCoverage: string;
  pitCoverage: string;
}

export function stintFigures(lang: Language, stint: StintRow, fuelUnit: string | null): StintFigures {
  const total = stint.laps.length;
  const unit = fuelUnit ?? translate(lang, "stints.unknownUnit");
  const known = stint.pitKnownLaps ?? 0;
  return {
    eligible: translate(lang, "stints.eligible", { n: stint.eligibleLaps ?? 0, total }),
    best: lapTime(stint.bestLapMs),
    average: lapTime(stint.averageMs),
    consistency: fixed(lang, stint.consistencyMs === null ? null : stint.consistencyMs / 1000, 2, " s"),
    fuel: fixed(lang, stint.fuelUsed, 2, ` ${unit}`),
    fuelCoverage: translate(lang, "stints.fuelCoverage", { n: stint.fuelLaps ?? 0, total }),
    pitCoverage: known === total ? translate(lang, "stints.covered") : translate(lang, "stints.coverage", { known, total }),
  };
}

// "Included" or why the lap is left out of the pace, with the unknown pit state added.
export function paceText(lang: Language, lap: StintLapRow): string {
  const key = lap.excluded === null ? "stints.included" : Object.prototype.hasOwnProperty.call(kExcludedKeys, lap.excluded) ? kExcludedKeys[lap.excluded] : undefined;
  const text = key ? translate(lang, key) : (lap.excluded ?? "");
  return lap.inPit === null ? `${text} · ${translate(lang, "stints.unknownPit")}` : text;
}
