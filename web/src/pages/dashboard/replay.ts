// The replay the engine's status carries, and the pacing of seek requests while dragging.
import { isRecord } from "../../host/types";

export interface ReplayState {
  playing: boolean;
  positionMs: number;
  durationMs: number;
  speed: number;
}

export function readReplay(status: unknown): ReplayState | undefined {
  if (!isRecord(status) || !isRecord(status.replay)) return undefined;
  const replay = status.replay;
  const number = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
  return { playing: replay.playing === true, positionMs: number(replay.positionMs), durationMs: number(replay.durationMs), speed: number(replay.speed) || 1 };
}

export const kSeekIntervalMs = 300;
// Sends `replaySeek` at most once per interval while dragging, and the final position on release.
export class SeekThrottle {
  private lastSent = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly send: (ms: number) => void,
    private readonly now: () => number = () => performance.now(),
  ) {}

  drag(ms: number): void {
    const now = this.now();
    if (now - this.lastSent < kSeekIntervalMs) return;
    this.lastSent = now;
    this.send(ms);
  }

  release(ms: number): void {
    this.lastSent = this.now();
    this.send(ms);
  }
}
