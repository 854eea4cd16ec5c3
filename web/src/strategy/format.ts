// How the planner writes fuel, gaps and the race clock.
import { lapTimeText } from "../viewer/time_text";

// At most `digits` decimals, trailing zeros dropped.
export function shortNumber(value: number, digits: number): string {
  if (!Number.isFinite(value)) return "—";
  return String(Number(value.toFixed(digits)));
}

export const fuelAmount = (value: number, unit: string) => (unit === "" ? shortNumber(value, 4) : `${shortNumber(value, 4)} ${unit}`);

export const raceTimeText = (ms: number) => lapTimeText(ms);

export const gapText = (ms: number) => `+${shortNumber(ms / 1000, 1)} s`;

// Hours, two-digit minutes and two-digit seconds of the rounded whole seconds.
export function clockText(ms: number): string {
  const whole = Math.max(0, Math.round(ms / 1000));
  const two = (value: number) => String(value).padStart(2, "0");
  return `${Math.floor(whole / 3600)}:${two(Math.floor((whole % 3600) / 60))}:${two(whole % 60)}`;
}
