// The tyre pressure target: the window of hot pressures a preset or the user names, the hot
// averages while driving and the cold change that would bring each tyre into the window.
export const kPsiKpa = 6.894757;
const kMinus = "\u2212";

export type PressurePreset = "custom" | "accDry" | "accWet";
export type PressureUnit = "psi" | "bar" | "kpa";

const kPresets: Readonly<Record<Exclude<PressurePreset, "custom">, [number, number]>> = {
  accDry: [26.0, 27.2],
  accWet: [29.5, 31.0],
};

export function toKpa(value: number, unit: string): number {
  if (unit === "kpa") return value;
  if (unit === "bar") return value * 100;
  return value * kPsiKpa;
}

export function fromKpa(kpa: number, unit: string): number {
  if (unit === "kpa") return kpa;
  if (unit === "bar") return kpa / 100;
  return kpa / kPsiKpa;
}

export const pressureDecimals = (unit: string) => (unit === "kpa" ? 0 : unit === "bar" ? 2 : 1);
export const pressureUnitText = (unit: string) => (unit === "kpa" ? "kPa" : unit === "bar" ? "bar" : "psi");

export interface PressureWindow {
  low: number; // kPa
  high: number;
}

// The target in kPa, or null when a bound is not finite or the window is empty.
export function pressureWindow(preset: string, custom: { low: number; high: number; unit: string }): PressureWindow | null {
  const bounds = Object.prototype.hasOwnProperty.call(kPresets, preset) ? kPresets[preset as "accDry"] : null;
  const [low, high] = bounds ? [toKpa(bounds[0], "psi"), toKpa(bounds[1], "psi")] : [toKpa(custom.low, custom.unit), toKpa(custom.high, custom.unit)];
  if (!Number.isFinite(low) || !Number.isFinite(high) || high <= low) return null;
  return { low, high };
}

export type PressureTone = "green" | "blue" | "red" | "track";

export interface PressureVerdict {
  text: string;
  tone: PressureTone;
}

// A settled hot average against the window; `measuring` stands before both exist.
export function pressureVerdict(window: PressureWindow | null, averageKpa: number, settled: boolean, unit: string, measuring: string): PressureVerdict {
  if (!window || !settled || !Number.isFinite(averageKpa)) return { text: measuring, tone: "track" };
  if (averageKpa >= window.low && averageKpa <= window.high) return { text: "OK", tone: "green" };
  const change = fromKpa((window.low + window.high) / 2 - averageKpa, unit);
  const decimals = pressureDecimals(unit);
  const sign = change < 0 ? kMinus : "+";
  return { text: `${sign}${Math.abs(change).toFixed(decimals)} ${pressureUnitText(unit)}`, tone: averageKpa < window.low ? "blue" : "red" };
}

const kStoppedBelowMs = 14; // m/s
const kResetAfterS = 20;
const kSettledAfterS = 45;
const kMaxStepS = 2;
const kBlendS = 20;

// The running hot pressures of the four tyres (kPa). Fed once per tick with live data.
export class PressureAverager {
  readonly averages = new Float64Array(4).fill(Number.NaN);
  stopped = 0;
  driven = 0;

  get settled(): boolean {
    return this.driven >= kSettledAfterS;
  }

  reset(): void {
    this.averages.fill(Number.NaN);
    this.stopped = 0;
    this.driven = 0;
  }

  update(dt: number, speed: number, pressures: ArrayLike<number>): void {
    if (!(dt > 0) || dt > kMaxStepS) return;
    if (!(speed >= kStoppedBelowMs)) {
      this.stopped += dt;
      if (this.stopped >= kResetAfterS) this.reset();
      return;
    }
    this.stopped = 0;
    this.driven += dt;
    const k = Math.min(1, dt / kBlendS);
    for (let at = 0; at < 4; ++at) {
      const p = pressures[at] as number;
      if (!(Number.isFinite(p) && p > 0)) continue;
      const a = this.averages[at] as number;
      this.averages[at] = Number.isFinite(a) ? a + (p - a) * k : p;
    }
  }
}
