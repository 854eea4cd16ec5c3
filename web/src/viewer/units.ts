// Display units: which unit a channel shows in and the conversion from its registry unit. A
// value option `unit` overrides the settings' units for that one widget.
import type { ChannelDef } from "../registry";

export interface Units {
  speed: string;
  temperature: string;
  pressure: string;
}

export interface Converted {
  value: number;
  unit: string;
}

const kOverrideLabels: Readonly<Record<string, string>> = {
  kmh: "km/h",
  mph: "mph",
  ms: "m/s",
  c: "°C",
  f: "°F",
  psi: "psi",
  bar: "bar",
  kpa: "kPa",
  deg: "°",
  rad: "rad",
  mm: "mm",
  m: "m",
  pct: "%",
  ratio: "",
};

const kMph = 2.2369362921;
const kPsi = 0.145037738;

function overrideLabel(unit: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(kOverrideLabels, unit) ? kOverrideLabels[unit] : undefined;
}

// The game of the loaded document, for value display that is given no game of its own.
let fuelGame = "gt7";

// Set when a document is loaded (with the channel texts' game).
export function setFuelUnitGame(game: string): void {
  fuelGame = game;
}

// The unit a game writes fuel in.
export function fuelUnit(game: string = fuelGame): string {
  if (game === "f1") return "kg";
  if (game === "forza" || game === "fh") return "%";
  return "L";
}

function convertSpeed(value: number, unit: string): Converted {
  if (unit === "kmh") return { value: value * 3.6, unit: "km/h" };
  if (unit === "mph") return { value: value * kMph, unit: "mph" };
  return { value, unit: "m/s" };
}

function convertPressure(value: number, unit: string): Converted {
  if (unit === "kpa") return { value, unit: "kPa" };
  if (unit === "bar") return { value: value * 0.01, unit: "bar" };
  return { value: value * kPsi, unit: "psi" };
}

function metresShownAsMm(id: string): boolean {
  return id.includes("suspension.") || id.includes("bodyHeight") || id.includes("radius");
}

function ratioShownAsPercent(id: string): boolean {
  return id.includes("slip") || id.includes("Progress") || id.includes("rpmRatio");
}

// `override` is the value option `unit` ("" for none); `game` picks the fuel unit (the loaded
// document's game when not given).
export function convertUnit(channel: ChannelDef, value: number, units: Units, override = "", game = fuelGame): Converted {
  const id = channel.id;
  switch (channel.unit) {
    case "m/s":
      return convertSpeed(value, override === "kmh" || override === "mph" || override === "ms" ? override : units.speed);
    case "°C": {
      const unit = override === "c" || override === "f" ? override : units.temperature;
      return unit === "f" ? { value: value * 1.8 + 32, unit: "°F" } : { value, unit: "°C" };
    }
    case "rad":
      return override === "rad" ? { value, unit: "rad" } : { value: (value * 180) / Math.PI, unit: "°" };
    case "rad/s":
      return override === "rad/s" ? { value, unit: "rad/s" } : { value: (value * 180) / Math.PI, unit: "°/s" };
    case "m":
      if (override === "m") return { value, unit: "m" };
      if (override === "mm" || (override === "" && metresShownAsMm(id))) return { value: value * 1000, unit: "mm" };
      return { value, unit: "m" };
    case "ratio":
      if (override === "ratio") return { value, unit: "" };
      if (override === "pct" || ratioShownAsPercent(id)) return { value: value * 100, unit: "%" };
      return { value, unit: "" };
    case "ms/s":
      return { value: value / 1000, unit: "s/s" };
    case "kPa":
      return convertPressure(value, override === "psi" || override === "bar" || override === "kpa" ? override : units.pressure);
    case "L":
      return { value, unit: (override !== "" ? overrideLabel(override) : undefined) ?? fuelUnit(game) };
    default: {
      const label = override !== "" ? overrideLabel(override) : undefined;
      if (label !== undefined) return { value, unit: label };
      return { value, unit: channel.unit === "ms" ? "" : channel.unit };
    }
  }
}
