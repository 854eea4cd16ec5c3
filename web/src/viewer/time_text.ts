// The time forms of displayed values: lap times, durations, times of day and signed deltas.
export const kMinus = "\u2212";
export const kDash = "—";

function two(value: number): string {
  return value < 10 ? `0${value}` : String(value);
}

// Minutes, two-digit seconds and three-digit milliseconds ("1:41.874"); "—" below zero.
export function lapTimeText(ms: number): string {
  if (!Number.isFinite(ms) || ms < 0) return kDash;
  const whole = Math.round(ms);
  const minutes = Math.floor(whole / 60_000);
  const seconds = Math.floor((whole % 60_000) / 1000);
  const millis = whole % 1000;
  return `${minutes}:${two(seconds)}.${String(millis).padStart(3, "0")}`;
}

// Under a minute the seconds with one decimal and " s", else minutes and two-digit seconds.
export function durationText(ms: number): string {
  if (!Number.isFinite(ms)) return kDash;
  if (Math.abs(ms) < 60_000) return `${(ms / 1000).toFixed(1)} s`;
  const whole = Math.floor(Math.abs(ms) / 1000);
  return `${ms < 0 ? "-" : ""}${Math.floor(whole / 60)}:${two(whole % 60)}`;
}

// Hours of the day (modulo 24) and minutes.
export function dayTimeText(ms: number): string {
  if (!Number.isFinite(ms)) return kDash;
  const minutes = Math.floor(ms / 60_000);
  const hours = ((Math.floor(minutes / 60) % 24) + 24) % 24;
  return `${two(hours)}:${two(((minutes % 60) + 60) % 60)}`;
}

// "+", "−" (U+2212) or "±" and the absolute number of seconds.
export function signedSeconds(seconds: number, decimals: number): string {
  if (!Number.isFinite(seconds)) return kDash;
  const digits = Math.min(6, Math.max(0, Math.trunc(decimals)));
  const shown = Math.abs(seconds).toFixed(digits);
  // A value that rounds to zero reads as zero, so no "−0.000".
  if (Number(shown) === 0) return `±${shown}`;
  return `${seconds > 0 ? "+" : kMinus}${shown}`;
}
