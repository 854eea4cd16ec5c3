// The four-corner widget's rules: the channel of each mode and wheel, decimals and suffixes,
// the position on the colour ramp and the colours of the surface kinds.
import { fixedText } from "../viewer/format";

export const kWheels = ["fl", "fr", "rl", "rr"] as const;
export type Wheel = (typeof kWheels)[number];

export const kCornerModes = ["temperature", "slip", "wheelSpeed", "suspension", "surface", "torque", "pressure", "wear", "brakeTemp", "custom"] as const;
export type CornerMode = (typeof kCornerModes)[number];

const kModeChannels: Readonly<Record<Exclude<CornerMode, "custom">, string>> = {
  temperature: "tyres.{w}.temperature",
  slip: "tyres.{w}.slip",
  wheelSpeed: "wheels.{w}.linearSpeed",
  suspension: "suspension.{w}.height",
  surface: "surface.{w}",
  torque: "extended.torqueVector.{w}",
  pressure: "tyres.{w}.pressure",
  wear: "tyres.{w}.wear",
  brakeTemp: "brakes.{w}.temperature",
};

export function cornerChannels(mode: CornerMode, custom: readonly string[]): string[] {
  if (mode === "custom") return kWheels.map((_, at) => custom[at] ?? "");
  return kWheels.map((wheel) => kModeChannels[mode].replace("{w}", wheel));
}

export const treadChannels = (wheel: Wheel) => ["Inner", "Middle", "Outer"].map((part) => `tyres.${wheel}.temp${part}`);

// Outer to inner on the left tyres, inner to outer on the right ones: the gradient's stops
// from left to right as seen from above.
export function treadOrder(wheel: Wheel, inner: string, middle: string, outer: string): string[] {
  return wheel === "fl" || wheel === "rl" ? [outer, middle, inner] : [inner, middle, outer];
}

// Automatic decimals of a corner value in its display unit.
export function cornerDecimals(mode: CornerMode, displayUnit: string, automatic: number): number {
  if (mode === "pressure") return displayUnit === "kPa" ? 0 : displayUnit === "bar" ? 2 : 1;
  if (mode === "slip") return 1;
  return automatic;
}

export function cornerSuffix(displayUnit: string): string {
  if (displayUnit === "%") return "%";
  if (displayUnit.startsWith("°")) return "°";
  return "";
}

// The ramp position: 0.1 at `low`, 0.9 at `high`.
export function rampPosition(x: number, low: number, high: number): number {
  return 0.1 + (0.8 * (x - low)) / (high - low);
}

// The number placed on the ramp: raw °C for temperature channels, the absolute converted
// slip, else the converted value.
export function rampInput(mode: CornerMode, channelUnit: string, raw: number, converted: number): number {
  if (channelUnit === "°C") return raw;
  if (mode === "slip") return Math.abs(converted);
  return converted;
}

// AMS2 writes tread temperatures of whole degrees: shown in °C without decimals they are cut,
// not rounded, so the widget matches the game's own display.
export function cornerNumberText(value: number, decimals: number, truncate: boolean): string {
  if (truncate && decimals === 0) return String(Math.trunc(value));
  return fixedText(value, decimals);
}

export interface SurfaceLook {
  background: string; // a palette name for "$…"
  text: string;
}

export function surfaceLook(label: string): SurfaceLook {
  switch (label) {
    case "KERB":
      return { background: "#d33a3a", text: "#ffffff" };
    case "DIRT":
      return { background: "#8a5a2b", text: "#ffffff" };
    case "GRASS":
      return { background: "#2f8f3a", text: "#ffffff" };
    case "SAND":
      return { background: "#c9a54a", text: "#000000" };
    case "SNOW":
      return { background: "#e8f2ff", text: "#000000" };
    case "TARMAC":
      return { background: "$tick", text: "$text" };
    case "UNKNOWN":
      return { background: "$track", text: "$text" };
    default:
      return { background: "$track", text: "#ffffff" };
  }
}
