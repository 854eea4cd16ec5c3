// The sample buffers of the chart renderers, preallocated once per widget so that drawing at
// display rate allocates nothing.

// `timeGraph`: up to four series over one x buffer of 3,600 samples. In a time window the
// buffers are rings; for a lap or a session they fill from the start and, once full, are
// thinned to every second sample with a minimum x spacing that at least doubles, so the whole
// span stays covered.
export const kGraphSamples = 3600;

export class GraphSeries {
  readonly x: Float64Array;
  readonly y: Float64Array[];
  count = 0;
  // Ring only: the slot the next sample goes into.
  head = 0;
  minSpacing = 0;

  constructor(
    series: number,
    readonly ring: boolean,
    readonly capacity = kGraphSamples,
  ) {
    this.x = new Float64Array(capacity);
    this.y = Array.from({ length: series }, () => new Float64Array(capacity));
  }

  clear(): void {
    this.count = 0;
    this.head = 0;
    this.minSpacing = 0;
  }

  // The slot of the i-th oldest sample.
  slot(i: number): number {
    return this.ring ? (this.head - this.count + i + this.capacity) % this.capacity : i;
  }

  push(x: number, values: ArrayLike<number>): void {
    if (this.ring) {
      this.write(this.head, x, values);
      this.head = (this.head + 1) % this.capacity;
      if (this.count < this.capacity) ++this.count;
      return;
    }
    if (this.count > 0 && Math.abs(x - (this.x[this.count - 1] as number)) < this.minSpacing) return;
    if (this.count === this.capacity) this.thin();
    this.write(this.count, x, values);
    ++this.count;
  }

  private write(at: number, x: number, values: ArrayLike<number>): void {
    this.x[at] = x;
    for (let s = 0; s < this.y.length; ++s) (this.y[s] as Float64Array)[at] = values[s] ?? Number.NaN;
  }

  // Every second sample kept, the first and the newest included.
  private thin(): void {
    const span = (this.x[this.count - 1] as number) - (this.x[0] as number);
    let kept = 0;
    for (let at = 0; at < this.count; at += 2) this.move(at, kept++);
    if ((this.count - 1) % 2 !== 0) this.move(this.count - 1, kept++);
    this.count = kept;
    this.minSpacing = Math.max(2 * this.minSpacing, (2 * Math.abs(span)) / this.capacity);
  }

  private move(from: number, to: number): void {
    this.x[to] = this.x[from] as number;
    for (const y of this.y) y[to] = y[from] as number;
  }

  firstX(): number {
    return this.count === 0 ? Number.NaN : (this.x[this.slot(0)] as number);
  }

  lastX(): number {
    return this.count === 0 ? Number.NaN : (this.x[this.slot(this.count - 1)] as number);
  }
}

// `sparkline`: the last n samples, one taken every `seconds` × 1000 / n ms.
export class SampleRing {
  readonly values: Float64Array;
  count = 0;
  head = 0;
  private lastAt = Number.NEGATIVE_INFINITY;
  readonly intervalMs: number;

  constructor(seconds: number) {
    const n = Math.min(600, Math.max(20, Math.round(seconds * 20)));
    this.values = new Float64Array(n);
    this.intervalMs = (seconds * 1000) / n;
  }

  get size(): number {
    return this.values.length;
  }

  // True when a sample was taken.
  offer(now: number, value: number): boolean {
    if (now - this.lastAt < this.intervalMs) return false;
    this.lastAt = now;
    this.values[this.head] = value;
    this.head = (this.head + 1) % this.values.length;
    if (this.count < this.values.length) ++this.count;
    return true;
  }

  at(i: number): number {
    return this.values[(this.head - this.count + i + this.values.length) % this.values.length] as number;
  }
}

// Points kept whenever the car moved more than `spacing` metres, at most `limit` of them
// (the oldest dropped), each with `extra` numbers (delta, surface flag).
export class PointTrail {
  readonly data: Float64Array;
  count = 0;
  private start = 0;

  constructor(
    readonly limit: number,
    readonly stride: number,
    readonly spacing: number,
  ) {
    this.data = new Float64Array(limit * stride);
  }

  clear(): void {
    this.count = 0;
    this.start = 0;
  }

  private base(i: number): number {
    return ((this.start + i) % this.limit) * this.stride;
  }

  get(i: number, field: number): number {
    return this.data[this.base(i) + field] as number;
  }

  // Adds [x, z, ...extra] when it lies more than `spacing` from the newest point; a negative
  // spacing takes every point.
  offer(point: ArrayLike<number>): boolean {
    const x = point[0] as number;
    const z = point[1] as number;
    if (!Number.isFinite(x) || !Number.isFinite(z)) return false;
    if (this.count > 0 && this.spacing >= 0) {
      const at = this.base(this.count - 1);
      const dx = x - (this.data[at] as number);
      const dz = z - (this.data[at + 1] as number);
      if (dx * dx + dz * dz <= this.spacing * this.spacing) return false;
    }
    let at: number;
    if (this.count < this.limit) at = this.base(this.count++);
    else {
      at = this.base(0);
      this.start = (this.start + 1) % this.limit;
    }
    for (let f = 0; f < this.stride; ++f) this.data[at + f] = (point[f] as number) ?? Number.NaN;
    return true;
  }
}

// `deltaGraph`: (lap progress, live delta) points while the progress grows by more than 0.001,
// restarted when the lap count changes.
export class DeltaTrace {
  readonly progress = new Float64Array(1100);
  readonly delta = new Float64Array(1100);
  count = 0;
  // Counts the changes: a restart or a new point.
  version = 0;
  private lap = Number.NaN;

  offer(lapCount: number, progress: number, delta: number): void {
    if (!Object.is(lapCount, this.lap)) {
      this.count = 0;
      this.lap = lapCount;
      ++this.version;
    }
    if (!Number.isFinite(progress) || !Number.isFinite(delta) || this.count >= this.progress.length) return;
    if (this.count > 0 && !(progress > (this.progress[this.count - 1] as number) + 0.001)) return;
    this.progress[this.count] = progress;
    this.delta[this.count] = delta;
    ++this.count;
    ++this.version;
  }
}
