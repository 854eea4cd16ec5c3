// The lap study's dump kinds: what its pure parts make of a captured trace, braking zones,
// projected boards and a stored workbench.
import { readFileSync } from "node:fs";

import { isRecord } from "../src/host/types";
import { benchPanels } from "../src/study/bench";
import { boardReference, type LapBoard } from "../src/study/boards";
import { cornerRanges } from "../src/study/corners";
import { prepareLap } from "../src/study/prepare";
import { probeStudy } from "../tests/support/study_probe";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

function number(text: string, what: string): number {
  const value = Number(text);
  if (text.trim() === "" || !Number.isFinite(value)) throw new Error(`${what} is no number`);
  return value;
}

// prepare-lap FILE TIME-MS: a `lap_trace` answer prepared against an official time.
export function dumpPrepareLap(args: string[]): unknown {
  const [file, time] = args;
  if (file === undefined || time === undefined) return undefined;
  const lap = prepareLap(json(readFileSync(file, "utf8"), file), number(time, "the lap time"));
  return lap ? { samples: lap.t.length, scale: lap.scale, len: lap.len } : null;
}

// corners LEN ZONES: the corners of zone starts "100,300,2000" on a lap of LEN metres, in metres.
export function dumpCorners(args: string[]): unknown {
  const [len, zones] = args;
  if (len === undefined || zones === undefined) return undefined;
  const length = number(len, "the length");
  const starts = zones.split(",").map((part, at) => ({ zone: at + 1, startM: number(part, "a zone start") }));
  return cornerRanges(starts, length).map((corner) => [Math.round(corner.from * length * 1000) / 1000, Math.round(corner.to * length * 1000) / 1000]);
}

// board-ref BOARDS-FILE BRAKE-M FROM-M TO-M: the reference of a brake point among boards
// already on the lap ({n, feet, atM, source}), as its text key and values, or null.
export function dumpBoardRef(args: string[]): unknown {
  const [file, brake, from, to] = args;
  if (file === undefined || brake === undefined || from === undefined || to === undefined) return undefined;
  const list = json(readFileSync(file, "utf8"), file);
  if (!Array.isArray(list)) throw new Error("the boards are no list");
  const boards: LapBoard[] = list.filter(isRecord).map((entry) => ({
    board: { n: Number(entry.n), feet: entry.feet === true, source: "estimated" },
    atM: Number(entry.atM),
  }));
  return boardReference(boards, number(brake, "the brake point"), number(from, "the corner start"), number(to, "the corner end"));
}

// bench FILE: the panels the workbench shows for a stored `trackBench` value (default layout
// behind it).
export function dumpBench(args: string[]): unknown {
  if (args[0] === undefined) return undefined;
  return benchPanels(json(readFileSync(args[0], "utf8"), args[0]), undefined);
}

// study: the built page in Chromium answered with the back end's captured answers.
export async function dumpStudyPage(dist: string): Promise<unknown> {
  const { singleLap, twoLaps, labelAdvances, corners, focusedCorner, benchSaved, screenshots, consoleErrors } = await probeStudy(dist);
  return { singleLap, twoLaps, labelAdvances, corners, focusedCorner, benchSaved, screenshots, consoleErrors };
}
