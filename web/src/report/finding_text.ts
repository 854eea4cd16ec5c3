// The texts of one finding: its variant, its values formatted by key, and its title, how and
// setup messages. Each text is filled once with formatted numbers; a placeholder whose value
// the answer lacks reads "—" rather than showing its braces.
import { hasMessage, placeholderNames, translate } from "../i18n";
import { lapTimeText } from "../viewer/time_text";
import { type BlockFormat, distanceText, fixed, kNoValue, speedText, temperatureText } from "./format";
import type { Finding, ReportZone } from "./types";

export interface FindingTexts {
  variant: string;
  title: string;
  how: string;
  setup: string;
}

const kWheelKeys = new Set(["front", "rear", "left", "right", "fl", "fr", "rl", "rr"]);

// Front/rear and left/right tyre findings name the hotter side.
export function findingVariant(finding: Pick<Finding, "kind" | "values">): string {
  const diff = finding.values.diff;
  const hotter = typeof diff === "number" && diff > 0;
  if (finding.kind === "tyreFrontRear") return hotter ? "tyreFrontHotter" : "tyreRearHotter";
  if (finding.kind === "tyreLeftRight") return hotter ? "tyreLeftHotter" : "tyreRightHotter";
  return finding.kind;
}

// One value as its key says: speeds in km/h, lap times, distances, percentages, seconds,
// tyre temperatures or wear, the temperature difference and fuel per lap.
export function findingValueText(f: BlockFormat, kind: string, key: string, value: number): string {
  if (!Number.isFinite(value)) return kNoValue;
  const lower = key.toLowerCase();
  if (lower.endsWith("kmh")) return speedText(f, value / 3.6);
  if (key.endsWith("Ms")) return lapTimeText(value);
  if (key === "m" || key === "bestM" || key === "typicalM") return distanceText(f.lang, value);
  if (lower.endsWith("pct")) return fixed(f.lang, value, 0, " %");
  if (key === "s") return fixed(f.lang, value, 1, " s");
  if (key === "bestS" || key === "typicalS") return fixed(f.lang, value, 2, " s");
  if ((kWheelKeys.has(key) || key === "diff") && kind.startsWith("tyreWear")) return fixed(f.lang, value, 1, " %");
  if (kWheelKeys.has(key)) return temperatureText(f, value);
  if (key === "diff") {
    return f.units.temperature === "f" ? fixed(f.lang, Math.abs(value) * 1.8, 0, " °F") : fixed(f.lang, Math.abs(value), 0, " °C");
  }
  if (key === "perLap" && kind === "fuelPerLap") return fixed(f.lang, value, 2, ` ${f.fuelUnit}`);
  if (key === "perLap") return fixed(f.lang, value, 1);
  return fixed(f.lang, value, 0);
}

// The placeholder values of a finding: its values, then `zone` and `at` for a zone finding
// (`at` from the report zone when known) and `gain` when it has one.
export function findingParams(f: BlockFormat, finding: Finding, zone?: ReportZone): Record<string, string> {
  const params: Record<string, string> = {};
  for (const [key, value] of Object.entries(finding.values)) {
    params[key] = findingValueText(f, finding.kind, key, value);
  }
  if (finding.zone !== null) {
    params.zone = String(finding.zone);
    params.at = distanceText(f.lang, zone?.startM);
  }
  if (finding.gainMs !== null) params.gain = fixed(f.lang, finding.gainMs / 1000, 2, " s");
  return params;
}

function filled(f: BlockFormat, key: string, params: Record<string, string>): string {
  const values: Record<string, string> = { ...params };
  for (const name of placeholderNames(translate(f.lang, key))) {
    if (!Object.prototype.hasOwnProperty.call(values, name)) values[name] = kNoValue;
  }
  return translate(f.lang, key, values);
}

// A variant without a title message is shown by its name, with no how or setup text.
export function findingTexts(f: BlockFormat, finding: Finding, zone?: ReportZone): FindingTexts {
  const variant = findingVariant(finding);
  const params = findingParams(f, finding, zone);
  const titleKey = `report.f.${variant}`;
  if (!hasMessage(titleKey)) return { variant, title: variant, how: "", setup: "" };
  const optional = (key: string) => (hasMessage(key) ? filled(f, key, params) : "");
  return {
    variant,
    title: filled(f, titleKey, params),
    how: optional(`report.how.${variant}`),
    setup: optional(`report.setup.${variant}`),
  };
}
