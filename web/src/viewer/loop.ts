// The page's one drawing loop. Widgets, rule checks, alerts and the inspector register a
// callback with a rate; the loop runs on animation frames while any callback is registered,
// under the frame cap of the `viewerFps` setting.
export type DrawCallback = (now: number) => void;

export interface FrameSource {
  request(callback: (time: number) => void): number;
  cancel(handle: number): void;
}

interface Entry {
  callback: DrawCallback;
  rate: number;
  lastRun: number;
}

// Time measured from the animation frame's start to the end of its callbacks; the benchmark
// page reads these.
export type FrameObserver = (start: number, end: number) => void;

function gapFor(rate: number): number {
  return 1000 / rate - 2;
}

export class DrawLoop {
  private readonly entries: Entry[] = [];
  // The entries of the running tick: a callback may unregister itself or others.
  private readonly ticking: Entry[] = [];
  private handle: number | undefined;
  private lastTick = Number.NEGATIVE_INFINITY;
  private cap = 60;
  private observer: FrameObserver | undefined;
  private readonly onFrame = (time: number) => this.frame(time);

  constructor(
    private readonly source: FrameSource,
    private readonly clock: () => number = () => performance.now(),
    private readonly report: (error: unknown) => void = (error) => console.error(error),
  ) {}

  // A rate of 60 or more runs on every tick; a lower one at most every 1000/rate − 2 ms.
  register(callback: DrawCallback, rate = 60): () => void {
    const entry: Entry = { callback, rate: Number.isFinite(rate) && rate > 0 ? rate : 60, lastRun: Number.NEGATIVE_INFINITY };
    this.entries.push(entry);
    this.start();
    return () => {
      const at = this.entries.indexOf(entry);
      if (at >= 0) this.entries.splice(at, 1);
      if (this.entries.length === 0) this.stop();
    };
  }

  // 120 or more means every animation frame; a missing or non-positive cap counts as 60.
  setRate(fps: number): void {
    this.cap = Number.isFinite(fps) && fps > 0 ? fps : 60;
  }

  get running(): boolean {
    return this.handle !== undefined;
  }

  get size(): number {
    return this.entries.length;
  }

  observe(observer: FrameObserver | undefined): void {
    this.observer = observer;
  }

  // One animation frame: a tick when the cap allows it.
  frame(time: number): void {
    this.handle = undefined;
    if (this.entries.length === 0) return;
    this.handle = this.source.request(this.onFrame);
    if (this.cap < 120 && time - this.lastTick < gapFor(this.cap)) return;
    this.lastTick = time;
    this.tick(time);
    this.observer?.(time, this.clock());
  }

  private tick(time: number): void {
    const entries = this.ticking;
    entries.length = 0;
    for (const entry of this.entries) entries.push(entry);
    for (const entry of entries) {
      if (entry.rate < 60 && time - entry.lastRun < gapFor(entry.rate)) continue;
      entry.lastRun = time;
      try {
        entry.callback(time);
      } catch (error) {
        this.report(error);
      }
    }
  }

  private start(): void {
    if (this.handle === undefined) this.handle = this.source.request(this.onFrame);
  }

  private stop(): void {
    if (this.handle !== undefined) this.source.cancel(this.handle);
    this.handle = undefined;
  }
}

const browserFrames: FrameSource = {
  request: (callback) => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(callback) : 0),
  cancel: (handle) => {
    if (typeof cancelAnimationFrame === "function") cancelAnimationFrame(handle);
  },
};

export const drawLoop = new DrawLoop(browserFrames);

export function registerDraw(callback: DrawCallback, rate = 60): () => void {
  return drawLoop.register(callback, rate);
}

export function setDrawRate(fps: number): void {
  drawLoop.setRate(fps);
}
