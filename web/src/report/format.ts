// The number forms of the session analysis block. Every form gives "—" for a missing or
// non-finite value; the language picks the decimal mark ("pt-BR" writes a comma).
import type { Language } from "../settings/defaults";
import type { Units } from "../viewer/units";

export const kNoValue = "—";

const kMph = 2.2369362921;
const kPsi = 0.145037738;

export interface BlockFormat {
  lang: Language;
  units: Units;
  // The session's fuel unit ("L", "kg", "%").
  fuelUnit: string;
}

function finite(value: number | null | undefined): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// A fixed number of decimals, no digit grouping, then the suffix.
export function fixed(lang: Language, value: number | null | undefined, decimals: number, suffix = ""): string {
  if (!finite(value)) return kNoValue;
  const text = value.toFixed(decimals);
  return (lang === "pt-BR" ? text.replace(".", ",") : text) + suffix;
}

export const distanceText = (lang: Language, m: number | null | undefined) => fixed(lang, m, 0, " m");

export const secondsText = (lang: Language, s: number | null | undefined, decimals = 1) => fixed(lang, s, decimals, " s");

// A speed in m/s shown rounded in the speed unit.
export function speedText(f: BlockFormat, ms: number | null | undefined): string {
  if (!finite(ms)) return kNoValue;
  if (f.units.speed === "kmh") return fixed(f.lang, Math.round(ms * 3.6), 0, " km/h");
  if (f.units.speed === "mph") return fixed(f.lang, Math.round(ms * kMph), 0, " mph");
  return fixed(f.lang, Math.round(ms), 0, " m/s");
}

// A speed given in km/h in the speed unit with at most one decimal (the coaching evidence).
export function kmhText(f: BlockFormat, kmh: number | null | undefined): string {
  if (!finite(kmh)) return kNoValue;
  const [value, unit] = f.units.speed === "kmh" ? [kmh, "km/h"] : f.units.speed === "mph" ? [(kmh / 3.6) * kMph, "mph"] : [kmh / 3.6, "m/s"];
  const shown = Math.round(value * 10) / 10;
  const text = Number.isInteger(shown) ? fixed(f.lang, shown, 0) : fixed(f.lang, shown, 1);
  return `${text} ${unit}`;
}

// A temperature in °C shown rounded in the temperature unit.
export function temperatureText(f: BlockFormat, celsius: number | null | undefined): string {
  if (!finite(celsius)) return kNoValue;
  if (f.units.temperature === "f") return fixed(f.lang, Math.round(celsius * 1.8 + 32), 0, " °F");
  return fixed(f.lang, Math.round(celsius), 0, " °C");
}

// A pressure in kPa: psi with one decimal, bar and kPa with two.
export function pressureText(f: BlockFormat, kpa: number | null | undefined): string {
  if (!finite(kpa)) return kNoValue;
  if (f.units.pressure === "bar") return fixed(f.lang, kpa * 0.01, 2, " bar");
  if (f.units.pressure === "kpa") return fixed(f.lang, kpa, 2, " kPa");
  return fixed(f.lang, kpa * kPsi, 1, " psi");
}
