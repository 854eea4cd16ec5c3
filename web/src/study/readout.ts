// A trace value as the study's read-outs show it: converted to the unit settings, two decimals
// for steering and none otherwise, with its unit.
import { registry } from "../registry";
import { convertUnit, type Units } from "../viewer/units";

const kDefs = new Map(registry.channels.map((channel) => [channel.id, channel]));

export function readoutText(id: string, value: number, units: Units): string {
  if (!Number.isFinite(value)) return "—";
  const def = kDefs.get(id);
  const shown = def ? convertUnit(def, value, units) : { value, unit: "" };
  const digits = id === "inputs.steering" ? 2 : 0;
  const number = shown.value.toFixed(digits);
  return shown.unit ? `${number} ${shown.unit}` : number;
}

// A speed of the trace (m/s) in the speed unit, rounded.
export const speedText = (ms: number, units: Units) => readoutText("vehicle.speed", ms, units);
