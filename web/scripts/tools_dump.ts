// The Tools page's dump kinds: what its pure parts make of a setup value, a calculator's or the
// planner's input, a stints answer or a lap-time text.
import { readFileSync } from "node:fs";

import type { Language } from "../src/settings/defaults";
import { readSetupCalcInput, setupKind, suggestSetup } from "../src/setups/setup_calc";
import { formatSetupValue, setupLabel } from "../src/setups/setup_items";
import { stintsBaseline } from "../src/strategy/baseline";
import { type FuelInput, fuelPlan } from "../src/strategy/fuel";
import { parseLapTime } from "../src/strategy/lap_time";
import { kStrategyDefaults, planStrategy, type StrategyInput } from "../src/strategy/plan";
import { readStints } from "../src/strategy/stints";
import { probeTools } from "../tests/support/tools_probe";

// setup-item KEY VALUE LANG: {label, text} as every setup table shows the value.
export function dumpSetupItem(args: string[]): unknown {
  const [key, value, lang] = args;
  if (key === undefined || value === undefined) return undefined;
  const language: Language = lang === "pt-BR" ? "pt-BR" : "en";
  return { label: setupLabel(key, language), text: formatSetupValue(key, Number(value)) };
}

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

function object(text: string, what: string): Record<string, unknown> {
  const value = json(text, what);
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Error(`${what} is no object`);
  return value as Record<string, unknown>;
}

// setup-calc GAME INPUT-JSON: the suggested items, or null for a game without a calculator.
export function dumpSetupCalc(args: string[]): unknown {
  const [game, input] = args;
  if (game === undefined) return undefined;
  const kind = setupKind(game);
  if (kind === null) return null;
  return suggestSetup(kind, readSetupCalcInput(input === undefined ? {} : object(input, "the input")));
}

const kFuelDefaults: FuelInput = { mode: "laps", laps: 20, minutes: 30, lapMs: 90_000, extraLap: true, perLap: 2.5, tank: 100, marginLaps: 1 };

// fuel INPUT-JSON: the fuel plan (unnamed fields at the calculator's defaults), or null.
export function dumpFuel(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  return fuelPlan({ ...kFuelDefaults, ...object(args[0], "the input") } as FuelInput);
}

// strategy INPUT-JSON: the planner's result; a `unit` field is the fuel unit.
export function dumpStrategy(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const { unit, ...input } = object(args[0], "the input");
  return planStrategy({ ...kStrategyDefaults, ...input } as StrategyInput, typeof unit === "string" ? unit : "");
}

// baseline STINTS-FILE: the planner's baseline from a `session_stints` answer.
export function dumpBaseline(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  return stintsBaseline(readStints(json(readFileSync(args[0], "utf8"), args[0])));
}

// lap-text TEXT: the lap time in ms, or null.
export function dumpLapText(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  return parseLapTime(args[0]);
}

// tools [--dist DIR]: the Tools page in Chromium with the fake desktop bridge, per game.
export async function dumpToolsPage(dist: string): Promise<unknown> {
  const { texts, ...report } = await probeTools(dist);
  return {
    ...report,
    frontNaturalFrequency: texts.gt7?.includes("Front natural frequency") ?? false,
    noCalculatorHint: texts.acc?.includes("there is no setup calculator here") ?? false,
  };
}
