// The session report's dump kinds: what its pure parts make of a captured `session_report`
// answer and of one finding's values.
import { readFileSync } from "node:fs";

import { isRecord } from "../src/host/types";
import { kLanguages } from "../src/i18n";
import { readSessionReport } from "../src/report/answer";
import { coachingOpportunities } from "../src/report/coaching";
import { reportText } from "../src/report/export_text";
import { findingTexts } from "../src/report/finding_text";
import type { BlockFormat } from "../src/report/format";
import { groupFindings } from "../src/report/groups";
import type { Language } from "../src/settings/defaults";

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`${what} is no JSON`);
  }
}

const reportFile = (file: string) => readSessionReport(json(readFileSync(file, "utf8"), file));

function language(lang: string): Language {
  if (!kLanguages.includes(lang as Language)) throw new Error(`unknown language: ${lang}`);
  return lang as Language;
}

function unitsOf(text: string | undefined): BlockFormat["units"] {
  const raw = text === undefined ? {} : json(text, "the units");
  const r = isRecord(raw) ? raw : {};
  const pick = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);
  return { speed: pick(r.speed, "kmh"), temperature: pick(r.temperature, "c"), pressure: pick(r.pressure, "psi") };
}

// findings ORDER FILE: the groups' zones in "lap" or "gain" order (null for a zone-less group).
export function dumpFindings(args: string[]): unknown {
  const [order, file] = args;
  if ((order !== "lap" && order !== "gain") || file === undefined) return undefined;
  return groupFindings(reportFile(file).findings, order).map((group) => group.zone);
}

// coaching FILE: the practice opportunities, {zone, gainMs, exercise, kinds}.
export function dumpCoaching(args: string[]): unknown {
  const [file] = args;
  if (file === undefined) return undefined;
  return coachingOpportunities(reportFile(file)).map((o) => ({
    zone: o.zone.zone,
    gainMs: o.gainMs,
    exercise: o.exercise,
    kinds: o.items.map((f) => f.kind),
  }));
}

// finding-text KIND VALUES-JSON UNITS-JSON LANG: a zone-less finding's title.
export function dumpFindingText(args: string[]): unknown {
  const [kind, values, units, lang] = args;
  if (kind === undefined || values === undefined || lang === undefined) return undefined;
  const raw = readSessionReport({ findings: [{ kind, zone: null, gainMs: null, values: json(values, "the values") }] });
  const [finding] = raw.findings;
  if (!finding) return null;
  return findingTexts({ lang: language(lang), units: unitsOf(units), fuelUnit: "L" }, finding).title;
}

// report-text FILE LANG TITLE: the export's lines (metric units, litres).
export function dumpReportText(args: string[]): unknown {
  const [file, lang, title] = args;
  if (file === undefined || lang === undefined || title === undefined) return undefined;
  const f: BlockFormat = { lang: language(lang), units: unitsOf(undefined), fuelUnit: "L" };
  return reportText(f, reportFile(file), title).split("\n");
}
