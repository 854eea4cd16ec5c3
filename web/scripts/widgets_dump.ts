// The dump kinds of the track map lookup and the chart, tyre and race renderers.
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";

import { computeKerbFlags } from "../src/trackmap/kerbs";
import { readTrackMap } from "../src/trackmap/map";
import { kMinPathPoints, pathIndices } from "../src/trackmap/request";
import { pressureVerdict, pressureWindow } from "../src/widgets/pressure";
import { towerWindow } from "../src/widgets/standings";
import { measureFrames } from "../tests/support/frame_timing";
import { probeWidgets } from "../tests/support/widgets_probe";
import { checkMix, fieldDocument, frameWorld, gridDocument, raceValues, session, standings, startValues, trackMapAnswer } from "../tests/support/widgets_world";

function wholeArgument(text: string | undefined, name: string): number {
  const value = Number(text);
  if (text === undefined || !Number.isSafeInteger(value)) throw new Error(`${name} must be a whole number`);
  return value;
}

// track-request N: the indices of N finite points that are sent, or null.
export function dumpTrackRequest(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const count = wholeArgument(args[0], "N");
  if (count > 10_000_000) throw new Error("N must be at most 10000000");
  return count < kMinPathPoints ? null : pathIndices(count);
}

// kerbs FILE: the kerb flags of a track_map answer after smoothing.
export function dumpKerbs(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  const map = readTrackMap(JSON.parse(readFileSync(args[0], "utf8")));
  if (!map) throw new Error("not a track map");
  const flags = computeKerbFlags(map);
  return { left: [...flags.left].map(Boolean), right: [...flags.right].map(Boolean) };
}

// tower ROWS PLAYER-INDEX CARS FOCUS PIN: the car indices shown, null for the separator.
export function dumpTower(args: string[]): unknown {
  const [rows, player, cars, focus, pin] = args;
  if (pin === undefined) return undefined;
  if (focus !== "me" && focus !== "top") throw new Error("FOCUS must be me or top");
  if (pin !== "true" && pin !== "false") throw new Error("PIN must be true or false");
  const count = wholeArgument(cars, "CARS");
  if (count > 10_000) throw new Error("CARS must be at most 10000");
  return towerWindow(wholeArgument(rows, "ROWS"), wholeArgument(player, "PLAYER-INDEX"), count, focus, pin === "true");
}

// pressure PRESET AVG-KPA UNIT: a settled hot average against the preset's window (custom:
// the default 26–27 psi).
export function dumpPressure(args: string[]): unknown {
  const [preset, average, unit] = args;
  if (unit === undefined) return undefined;
  if (!["custom", "accDry", "accWet"].includes(preset as string)) throw new Error("PRESET must be custom, accDry or accWet");
  if (!["psi", "bar", "kpa"].includes(unit)) throw new Error("UNIT must be psi, bar or kpa");
  const kpa = Number(average);
  if (!Number.isFinite(kpa)) throw new Error("AVG-KPA must be a number");
  return pressureVerdict(pressureWindow(preset as string, { low: 26, high: 27, unit: "psi" }), kpa, true, unit, "measuring…");
}

// widgets: the field screen in Chromium, then the frame times of the outside check's screen.
export async function dumpWidgets(dist: string): Promise<unknown> {
  const report = await probeWidgets(dist, { document: fieldDocument(), session, standings: standings(), trackMap: trackMapAnswer(), values: raceValues, start: startValues });
  const frames = await measureFrames(dist, { dashboard: gridDocument(checkMix), empty: gridDocument([], 0) }, 600, frameWorld());
  const round = (value: number) => Math.round(value * 1000) / 1000;
  const figures = (name: string) => Object.fromEntries(Object.entries(frames[name] ?? {}).map(([key, value]) => [key, round(value)]));
  return {
    trackMapRequests: report.trackMapRequests,
    towerPositions: report.towerPositions,
    accNote: report.accNote && report.accNoteGone,
    canvasesDrawn: report.canvasesDrawn,
    screenshots: report.screenshots,
    consoleErrors: report.consoleErrors,
    frameTimes: { dashboard: figures("dashboard"), empty: figures("empty"), p95AboveEmptyMs: round((frames.dashboard?.p95 ?? NaN) - (frames.empty?.p95 ?? NaN)), bar: 4 },
    loadAverage: loadavg().map((value) => Math.round(value * 100) / 100),
  };
}
