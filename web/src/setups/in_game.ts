// The setup in the car as F1 25 reports it: the `car.setup` text channel, a JSON list of
// {key, value}. The text is outside input, read within bounds and never trusted for its shape.
import type { SuggestedItem } from "./setup_calc";

export interface InGameItem {
  key: string;
  value: number;
}

export const kMaxSetupText = 64 * 1024;
export const kMaxSetupItems = 200;

// A number, or a text as the game shows it ("2,5": the first comma read as a point).
export function setupNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const text = value.trim().replace(",", ".");
  if (text === "") return null;
  const number = Number(text);
  return Number.isFinite(number) ? number : null;
}

// The items with a text key and a numeric value; empty for anything else.
export function readCarSetup(text: unknown): InGameItem[] {
  if (typeof text !== "string" || text.length > kMaxSetupText) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const items: InGameItem[] = [];
  for (const entry of parsed.slice(0, kMaxSetupItems)) {
    if (typeof entry !== "object" || entry === null) continue;
    const { key, value } = entry as Record<string, unknown>;
    const number = setupNumber(value);
    if (typeof key === "string" && key !== "" && number !== null) items.push({ key, value: number });
  }
  return items;
}

const kPairs: Record<string, readonly [string, string]> = {
  tyrePressureFront: ["tyrePressureFL", "tyrePressureFR"],
  tyrePressureRear: ["tyrePressureRL", "tyrePressureRR"],
};

// The in-game value for a suggested key: an axle's tyre pressure is the mean of its two wheels
// when the game reports both, else the item of the same key.
export function inGameValue(items: readonly InGameItem[], key: string): number | null {
  const find = (name: string) => items.find((entry) => entry.key === name)?.value;
  const pair = kPairs[key];
  if (pair) {
    const left = find(pair[0]);
    const right = find(pair[1]);
    if (left !== undefined && right !== undefined) return (left + right) / 2;
  }
  return find(key) ?? null;
}

// Changed: further from the suggestion than half of the last decimal shown.
export function differsFromSuggestion(value: number, suggested: SuggestedItem): boolean {
  return Math.abs(value - suggested.value) > 10 ** -suggested.digits / 2;
}
