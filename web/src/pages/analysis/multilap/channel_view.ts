// One compared channel as the plots and the value table show it: the laps' values converted
// to the unit settings, the unit beside the label, and the fuel level's own rule (each lap
// keeps its session's fuel unit; the laps are drawn together only when they share one).
import { type ChannelDef, channelById } from "../../../registry";
import { convertUnit, type Units } from "../../../viewer/units";
import type { MultilapReport } from "./report";

const kFuel = "fuel.level";
const kStepChannels = new Set(["transmission.gear"]);

export interface ChannelView {
  id: string;
  def: ChannelDef | undefined;
  // The unit shown in brackets beside the label ("" for none).
  unit: string;
  // Per lap, the values per axis point in the shown unit.
  series: (number | null)[][];
  // Per lap, the unit of its cells in the value table.
  cellUnits: string[];
  steps: boolean;
  // Enumerations and booleans read without decimals.
  whole: boolean;
  // Fuel levels whose units are missing on lap A or differ between laps: not drawn.
  unitsUnknown: boolean;
}

export function channelView(report: MultilapReport, id: string, units: Units): ChannelView {
  const def = channelById(id);
  const whole = def?.kind === "enum" || def?.kind === "bool";
  const steps = whole || kStepChannels.has(id);
  const raw = report.laps.map((l) => l.values.get(id) ?? []);
  if (id === kFuel) {
    const first = report.laps[0]?.fuelUnit ?? "";
    return {
      id,
      def,
      unit: first || "?",
      series: raw,
      cellUnits: report.laps.map((l) => l.fuelUnit || "?"),
      steps,
      whole,
      unitsUnknown: first === "" || report.laps.some((l) => l.fuelUnit !== first),
    };
  }
  const unit = def ? convertUnit(def, 0, units).unit : "";
  const series = def ? raw.map((s) => s.map((v) => (v === null ? null : convertUnit(def, v, units).value))) : raw;
  return { id, def, unit, series, cellUnits: report.laps.map(() => unit), steps, whole, unitsUnknown: false };
}

// A value cell: at most three decimals (none for enumerations and booleans) and the unit.
export function cellText(view: ChannelView, lap: number, index: number): string {
  const v = view.series[lap]?.[index] ?? null;
  if (v === null || !Number.isFinite(v)) return "—";
  const number = view.whole ? String(Math.round(v)) : String(Number(v.toFixed(3)));
  const unit = view.cellUnits[lap] ?? "";
  return unit ? `${number} ${unit}` : number;
}

// Whether, in distance alignment, some lap's measured length differs from A's by more than 3 %.
export function lengthsDiffer(report: MultilapReport): boolean {
  const a = report.laps[0]?.lengthM ?? null;
  if (report.alignment !== "distance" || a === null || !(a > 0)) return false;
  return report.laps.some((l) => l.lengthM !== null && Math.abs(l.lengthM - a) / a > 0.03);
}
