// The analysis page's dump kinds: what its pure parts make of a comparison's zone and context,
// of progress values and of a click on a multi-lap plot.
import { readFileSync } from "node:fs";

import { isRecord } from "../src/host/types";
import { translate } from "../src/i18n";
import { readZone } from "../src/pages/analysis/compare_answer";
import { compareContext } from "../src/pages/analysis/compare_context";
import { lossReasonKey, lossReasons } from "../src/pages/analysis/loss_reasons";
import { multilapSeek } from "../src/pages/analysis/multilap_replay";
import { progressRange } from "../src/pages/analysis/progress_chart";
import type { Units } from "../src/viewer/units";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

// A speed unit ("kmh", "mph", "ms") or a units object.
function unitsOf(text: string | undefined): Units {
  const fallback: Units = { speed: "kmh", temperature: "c", pressure: "psi" };
  if (text === undefined || text === "") return fallback;
  if (/^[a-z]+$/.test(text)) return { ...fallback, speed: text };
  const r = json(text, "the units");
  if (!isRecord(r)) return fallback;
  const pick = (v: unknown, or: string) => (typeof v === "string" ? v : or);
  return { speed: pick(r.speed, "kmh"), temperature: pick(r.temperature, "c"), pressure: pick(r.pressure, "psi") };
}

// loss-reasons ZONE-JSON UNITS: the faster side and its reasons in English (the line text when
// there is none).
export function dumpLossReasons(args: string[]): unknown {
  const [zoneText, units] = args;
  if (zoneText === undefined) return undefined;
  const zone = readZone(json(zoneText, "the zone"));
  if (!zone) throw new Error("the zone needs a whole `zone` number");
  const reasons = lossReasons(zone, "en", unitsOf(units));
  const texts = reasons.map((r) => translate("en", lossReasonKey(r), r.values));
  return { faster: zone.deltaMs > 0 ? "B" : "A", kinds: reasons.map((r) => r.kind), reasons: texts.length > 0 ? texts : [translate("en", "compare.l.line")] };
}

// context FILE: a `compare_laps` answer's (or a list of two entries') context comparison.
export function dumpContext(args: string[]): unknown {
  const [file] = args;
  if (file === undefined) return undefined;
  const raw = json(readFileSync(file, "utf8"), file);
  const contexts = Array.isArray(raw) ? raw : isRecord(raw) && Array.isArray(raw.contexts) ? raw.contexts : [];
  if (contexts.length !== 2) throw new Error(`${file} holds no two contexts`);
  const { rows, counts, cautions } = compareContext(contexts[0], contexts[1]);
  return { rows, counts, cautions };
}

// progress-range VALUES: [lo, hi] of comma-separated values ("null" or empty for a missing one).
export function dumpProgressRange(args: string[]): unknown {
  const [values] = args;
  if (values === undefined) return undefined;
  return progressRange(values.split(",").map((v) => (v.trim() === "" || v.trim() === "null" ? null : Number(v))));
}

// multilap-seek X WIDTH POINTS: the axis index a click seeks to, or null.
export function dumpMultilapSeek(args: string[]): unknown {
  const [x, width, points] = args;
  if (x === undefined || width === undefined || points === undefined) return undefined;
  return multilapSeek(Number(x), Number(width), Number(points));
}
