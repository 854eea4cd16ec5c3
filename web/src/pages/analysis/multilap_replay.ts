// The multi-lap replay's clock and seeking: which axis index the cursor stands on.

export const kReplayTickMs = 50;
// A tick never moves the replay by more than this, so a stalled page does not jump ahead.
const kMaxStepMs = 250;
export const kPlotWidth = 800;
const kPlotLeft = 30;
const kPlotSpan = 740;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// The end of the replay: the largest clock value, 0 when none.
export function replayEnd(clock: readonly (number | null)[]): number {
  let end = 0;
  for (const v of clock) if (finite(v) && v > end) end = v;
  return end;
}

// The internal time after one tick of `elapsedMs` real milliseconds at `rate`.
export function replayStep(time: number, elapsedMs: number, rate: number, end: number): number {
  const step = Math.min(kMaxStepMs, Math.max(0, elapsedMs)) * rate;
  return Math.min(end, time + step);
}

// The last axis index whose clock value is finite and not above `time`; 0 when none.
export function cursorAt(clock: readonly (number | null)[], time: number): number {
  let at = 0;
  for (let i = 0; i < clock.length; ++i) {
    const v = clock[i];
    if (finite(v) && v <= time) at = i;
  }
  return at;
}

// The time a seek to `index` sets: the clock value there, else the last one before it, else 0.
export function seekTime(clock: readonly (number | null)[], index: number): number {
  const from = Math.min(clock.length - 1, Math.max(0, Math.round(index)));
  for (let i = from; i >= 0; --i) {
    const v = clock[i];
    if (finite(v)) return v;
  }
  return 0;
}

// The axis index a click at `x` of a plot drawn `width` wide seeks to; null when the axis has
// fewer than two points (one point gives no scale, none would give index −1).
export function multilapSeek(x: number, width: number, points: number): number | null {
  if (!finite(x) || !finite(width) || width <= 0 || !Number.isInteger(points) || points < 2) return null;
  const share = Math.min(1, Math.max(0, ((x / width) * kPlotWidth - kPlotLeft) / kPlotSpan));
  return Math.round(share * (points - 1));
}
