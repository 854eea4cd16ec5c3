// The limits of the RPM bar and the shift lights, from the options and the game's alert RPMs.
export interface RpmBarLimits {
  min: number;
  max: number;
  shift: number;
  redStart: number;
}

export interface RpmBarOptions {
  useAlertRpm: boolean;
  min: number;
  max: number;
  // Undefined: 92 % of `max`.
  shiftRpm: number | undefined;
}

export function rpmBarLimits(options: RpmBarOptions, alertMin: number, alertMax: number): RpmBarLimits {
  const fromGame = options.useAlertRpm && alertMax > 500;
  const shift = fromGame ? alertMax : (options.shiftRpm ?? options.max * 0.92);
  const redStart = options.useAlertRpm && alertMin > 500 ? alertMin : shift * 0.9;
  return { min: options.min, max: fromGame ? alertMax * 1.06 : options.max, shift, redStart };
}

export interface ShiftRange {
  start: number;
  end: number;
}

export function shiftRange(auto: boolean, startRpm: number, endRpm: number, alertMin: number, alertMax: number): ShiftRange {
  if (!auto || !(alertMax > 500)) return { start: startRpm, end: endRpm };
  const end = alertMax;
  return { start: Math.min(alertMin > 500 ? alertMin : end * 0.9, end * 0.85), end };
}

export function litCount(rpm: number, range: ShiftRange, count: number): number {
  if (!Number.isFinite(rpm)) return 0;
  const span = range.end - range.start;
  const fraction = span === 0 ? (rpm >= range.end ? 1 : 0) : Math.min(1, Math.max(0, (rpm - range.start) / span));
  return Math.floor(fraction * count + 1e-6);
}

// LED i's own colour, else the zone colour of its place in the row.
export function ledColour(index: number, count: number, zones: readonly string[], overrides: readonly string[]): string {
  const own = overrides[index];
  if (own) return own;
  const n = zones.length;
  if (n === 0) return "";
  return zones[Math.min(n - 1, Math.floor((index / Math.max(1, count - 1)) * n))] as string;
}
