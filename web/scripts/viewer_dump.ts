// The viewer's dump kinds: one formatted value, the fill stretch factors and the automatic
// rearrangement of a screen.
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";

import { parseDashboard } from "../src/dashboard/document";
import { defaultScreenNames } from "../src/dashboard/templates";
import { channelById } from "../src/registry";
import { enumTranslator } from "../src/viewer/enum_text";
import { formatChannelValue, kDefaultValueOptions } from "../src/viewer/format";
import { fillFactors } from "../src/viewer/geometry";
import { autoReflow } from "../src/viewer/reflow";
import type { Units } from "../src/viewer/units";
import { measureFrames } from "../tests/support/frame_timing";
import { emptyScreenDocument, grownRaceDocument, themedDocument, unknownDocument } from "../tests/support/viewer_documents";
import { probeViewer } from "../tests/support/viewer_probe";

const kUnits: Units = { speed: "kmh", temperature: "c", pressure: "psi" };

function units(text: string | undefined): Units {
  if (text === undefined || text === "") return kUnits;
  const read: unknown = JSON.parse(text);
  if (typeof read !== "object" || read === null || Array.isArray(read)) throw new Error("units: a JSON object expected");
  const own = read as Record<string, unknown>;
  const pick = (key: keyof Units) => (typeof own[key] === "string" ? (own[key] as string) : kUnits[key]);
  return { speed: pick("speed"), temperature: pick("temperature"), pressure: pick("pressure") };
}

function number(text: string, what: string): number {
  const value = Number(text);
  if (!Number.isFinite(value)) throw new Error(`${what}: a number expected`);
  return value;
}

// CHANNEL VALUE [UNITS-JSON] [LANG] [GAME]: a text channel takes VALUE as its text.
export function dumpFormat(args: string[]): unknown {
  const [id, value, unitsText, lang = "en", game = "gt7"] = args;
  if (id === undefined || value === undefined) return undefined;
  const channel = channelById(id);
  const text = channel?.kind === "text" ? value : undefined;
  const raw = text === undefined ? Number(value) : Number.NaN;
  return formatChannelValue(channel, raw, kDefaultValueOptions, {
    units: units(unitsText),
    lang,
    translate: enumTranslator(lang),
    source: { readId: () => Number.NaN, text: (own) => (own === id ? text : undefined) },
    game,
  });
}

// CW CH PW PH: the horizontal and vertical stretch of a canvas in a page with "fill".
export function dumpFill(args: string[]): unknown {
  if (args.length < 4) return undefined;
  const [cw, ch, pw, ph] = args.map((text, at) => number(text, ["CW", "CH", "PW", "PH"][at] as string)) as [number, number, number, number];
  return fillFactors({ width: cw, height: ch }, { width: pw, height: ph }, "fill");
}

// FILE W H: FILE is a dashboard document (its first screen), a screen ({nodes}) or a list of
// nodes; every node is read as a stored document's node is.
export function dumpReflow(args: string[]): unknown {
  const [file, w, h] = args;
  if (file === undefined || w === undefined || h === undefined) return undefined;
  const width = number(w, "W");
  const height = number(h, "H");
  const read: unknown = JSON.parse(readFileSync(file, "utf8"));
  const record = typeof read === "object" && read !== null ? (read as Record<string, unknown>) : {};
  const document = Array.isArray(read)
    ? { schemaVersion: 1, canvas: { width, height }, screens: [{ id: "s", name: "S", nodes: read }] }
    : Array.isArray(record.screens)
      ? read
      : { schemaVersion: 1, canvas: { width, height }, screens: [{ id: "s", name: "S", ...record }] };
  const parsed = parseDashboard(JSON.stringify(document), defaultScreenNames("en"));
  if (!parsed.ok) throw new Error(parsed.error);
  const nodes = parsed.value.screens[0]?.nodes ?? [];
  return Object.fromEntries(autoReflow(nodes, width, height));
}

const round = (value: number) => Math.round(value * 100) / 100;

// The probe's findings, then 600 frames (10 s at 60/s) of each screen.
export async function dumpViewer(dist: string): Promise<unknown> {
  const report = await probeViewer(dist, unknownDocument(), themedDocument);
  const loadBefore = loadavg()[0] ?? Number.NaN;
  const times = await measureFrames(dist, { dashboard: grownRaceDocument(40), empty: emptyScreenDocument() }, 600);
  const figures = (name: string) => {
    const own = times[name];
    return own ? { frames: own.frames, p50Ms: round(own.p50), p95Ms: round(own.p95), maxMs: round(own.max), taskMsPerFrame: round(own.taskMsPerFrame) } : null;
  };
  const dashboard = times.dashboard?.p95 ?? Number.NaN;
  const empty = times.empty?.p95 ?? Number.NaN;
  return {
    speed: report.speed,
    lastLap: report.lastLap,
    delta: report.delta,
    waiting: report.waiting,
    demo: report.demo,
    lowFuelBanner: report.lowFuelBanner,
    unknownWidget: report.unknownWidget,
    acksFor5Frames: report.acksFor5Frames,
    screenshots: report.screenshots,
    frameTimes: {
      dashboard: figures("dashboard"),
      empty: figures("empty"),
      p95AboveEmptyMs: round(dashboard - empty),
      withinBar: dashboard - empty <= 4,
      loadAverage: [round(loadBefore), round(loadavg()[0] ?? Number.NaN)],
    },
  };
}
