// "Setup by lap": the laps grouped by the setup they were driven with, in the order each setup
// first appears, with each group's best and mean and the keys changed from the group before.
import type { LapView, SetupItem, SetupValue } from "./answers";
import { formatSetupValue } from "../../setups/setup_items";
import { countsForBest } from "./laps";

export interface SetupGroup {
  setup: SetupItem[];
  laps: { number: number; timeMs: number; valid: boolean }[];
  best: number | null;
  mean: number | null;
  changed: Set<string>;
}

const valueText = (value: SetupValue) => String(value);

export function setupSignature(setup: readonly SetupItem[]): string {
  return setup.map((item) => `${item.key}=${valueText(item.value)}`).join("|");
}

// The first value of each key.
function valuesByKey(setup: readonly SetupItem[]): Map<string, string> {
  const values = new Map<string, string>();
  for (const item of setup) if (!values.has(item.key)) values.set(item.key, valueText(item.value));
  return values;
}

export function setupGroups(laps: readonly LapView[]): SetupGroup[] {
  const groups: SetupGroup[] = [];
  const bySignature = new Map<string, SetupGroup>();
  for (const lap of laps) {
    if (lap.setup.length === 0) continue;
    const signature = setupSignature(lap.setup);
    let group = bySignature.get(signature);
    if (!group) {
      const changed = new Set<string>();
      const previous = groups[groups.length - 1];
      if (previous) {
        const before = valuesByKey(previous.setup);
        for (const [key, value] of valuesByKey(lap.setup)) if (before.get(key) !== value) changed.add(key);
      }
      group = { setup: lap.setup, laps: [], best: null, mean: null, changed };
      bySignature.set(signature, group);
      groups.push(group);
    }
    group.laps.push({ number: lap.number, timeMs: lap.timeMs, valid: lap.valid });
  }
  for (const group of groups) {
    const times = group.laps.filter(countsForBest).map((lap) => lap.timeMs);
    if (times.length === 0) continue;
    group.best = times.reduce((low, time) => Math.min(low, time));
    group.mean = times.reduce((sum, time) => sum + time, 0) / times.length;
  }
  return groups;
}

// A run of numbers each one more than the one before (in list order) as "first–last", single
// numbers alone, joined by ", ".
export function lapRanges(numbers: readonly number[]): string {
  const parts: string[] = [];
  let at = 0;
  while (at < numbers.length) {
    const first = numbers[at] as number;
    let last = first;
    while (at + 1 < numbers.length && numbers[at + 1] === last + 1) {
      at += 1;
      last = numbers[at] as number;
    }
    parts.push(first === last ? String(first) : `${first}–${last}`);
    at += 1;
  }
  return parts.join(", ");
}

// A, B, … Z, then A again.
export function setupLetter(index: number): string {
  return String.fromCharCode(65 + (index % 26));
}

// The table's rows of setup keys: the first group's keys in order, then keys first seen later.
export function setupKeys(groups: readonly SetupGroup[]): string[] {
  const keys: string[] = [];
  const seen = new Set<string>();
  for (const group of groups)
    for (const item of group.setup)
      if (!seen.has(item.key)) {
        seen.add(item.key);
        keys.push(item.key);
      }
  return keys;
}

// The groups whose best equals the smallest best.
export function fastestGroups(groups: readonly SetupGroup[]): Set<number> {
  const bests = groups.map((group) => group.best).filter((best): best is number => best !== null);
  const fastest = new Set<number>();
  if (bests.length === 0) return fastest;
  const smallest = bests.reduce((low, best) => Math.min(low, best));
  groups.forEach((group, at) => {
    if (group.best === smallest) fastest.add(at);
  });
  return fastest;
}

// The value of a key in a group in the setup item catalogue's format (a text value as stored), or
// undefined when the setup has no such key.
export function setupValue(group: SetupGroup, key: string): string | undefined {
  const item = group.setup.find((entry) => entry.key === key);
  if (item === undefined) return undefined;
  return typeof item.value === "number" ? formatSetupValue(key, item.value) : valueText(item.value);
}
