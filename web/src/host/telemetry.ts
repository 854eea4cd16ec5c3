// The page's newest engine state. Frame values live in one preallocated array that every
// frame overwrites in place, so the stream at display rate allocates nothing here.
import { registry, type ChannelDef, type PacketLevel } from "../registry";
import { sampleText, sampleValue } from "./samples";
import { isRecord } from "./types";

export type TelemetryTopic = "frame" | "status" | "session" | "meta" | "tracks" | "standings" | "placeholders";

export type EngineStatus = Record<string, unknown> & { state?: unknown };

// The last frame counts as live for this long.
export const kStaleMs = 1500;

const kPacketLevels: Record<PacketLevel, number> = {
  "packet.A": 1,
  "packet.B": 2,
  "packet.TILDE": 3,
  "packet.C": 4,
};

function wholeNumber(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export class TelemetryStore {
  readonly channels: readonly ChannelDef[];
  readonly values: Float64Array;
  cap = 0;
  source = 0;
  seq = 0;
  lastFrameAt = Number.NEGATIVE_INFINITY;
  meta = new Map<string, string>();
  status: EngineStatus | null = null;
  session: Record<string, unknown> | null = null;
  tracks: unknown[] = [];
  standings: unknown[] = [];
  placeholders = false;

  private readonly positions = new Map<string, number>();
  private readonly listeners = new Map<TelemetryTopic, Set<() => void>>();
  private readonly now: () => number;

  constructor(channels: readonly ChannelDef[] = registry.channels, now: () => number = () => performance.now()) {
    this.channels = channels;
    this.values = new Float64Array(channels.length).fill(Number.NaN);
    channels.forEach((channel, at) => this.positions.set(channel.id, at));
    this.now = now;
  }

  get stale(): boolean {
    return this.now() - this.lastFrameAt > kStaleMs;
  }

  get hasData(): boolean {
    return this.cap > 0 && !this.stale;
  }

  // A frame payload {seq, t, cap, source, v}: positions past the list keep their values, and
  // anything but a number (null, or what a broken sender puts there) reads as NaN.
  applyFrame(frame: unknown): void {
    if (!isRecord(frame)) return;
    const list = frame.v;
    if (Array.isArray(list)) {
      const values = this.values;
      const count = Math.min(list.length, values.length);
      for (let at = 0; at < count; ++at) {
        const value: unknown = list[at];
        values[at] = typeof value === "number" ? value : Number.NaN;
      }
    }
    this.cap = wholeNumber(frame.cap);
    this.source = wholeNumber(frame.source);
    this.seq = wholeNumber(frame.seq);
    this.lastFrameAt = this.now();
    this.emit("frame");
  }

  setStatus(status: unknown): void {
    if (!isRecord(status)) this.status = null;
    else this.status = status.state === "WAITING_FOR_GT7" ? { ...status, state: "WAITING_FOR_GAME" } : { ...status };
    this.emit("status");
  }

  setSession(session: unknown): void {
    this.session = isRecord(session) ? session : null;
    this.emit("session");
  }

  // The whole map is replaced; only text values are channel texts.
  setMeta(meta: unknown): void {
    const next = new Map<string, string>();
    if (isRecord(meta)) for (const [id, text] of Object.entries(meta)) if (typeof text === "string") next.set(id, text);
    this.meta = next;
    this.emit("meta");
  }

  setTracks(tracks: unknown): void {
    this.tracks = Array.isArray(tracks) ? tracks : [];
    this.emit("tracks");
  }

  setStandings(standings: unknown): void {
    this.standings = Array.isArray(standings) ? standings : [];
    this.emit("standings");
  }

  setPlaceholders(on: boolean): void {
    if (this.placeholders === on) return;
    this.placeholders = on;
    this.emit("placeholders");
  }

  private showSamples(): boolean {
    return this.placeholders && !this.hasData;
  }

  read(position: number): number {
    const value = this.values[position];
    if (value === undefined) return Number.NaN;
    if (Number.isNaN(value) && this.showSamples()) {
      const channel = this.channels[position];
      if (channel) return sampleValue(channel);
    }
    return value;
  }

  readId(id: string): number {
    const position = this.positions.get(id);
    return position === undefined ? Number.NaN : this.read(position);
  }

  text(id: string): string | undefined {
    const text = this.meta.get(id);
    if (text !== undefined) return text;
    if (!this.showSamples()) return undefined;
    const position = this.positions.get(id);
    const channel = position === undefined ? undefined : this.channels[position];
    return channel ? sampleText(channel) : undefined;
  }

  available(channel: ChannelDef | string): boolean {
    const def = typeof channel === "string" ? this.channels[this.positions.get(channel) ?? -1] : channel;
    if (!def) return false;
    if (def.provenance === "SYSTEM") return true;
    return this.cap >= (kPacketLevels[def.requires] ?? Number.POSITIVE_INFINITY);
  }

  subscribe(topic: TelemetryTopic, callback: () => void): () => void {
    let set = this.listeners.get(topic);
    if (!set) this.listeners.set(topic, (set = new Set()));
    set.add(callback);
    return () => {
      set.delete(callback);
    };
  }

  private emit(topic: TelemetryTopic): void {
    const set = this.listeners.get(topic);
    if (!set) return;
    for (const callback of set) {
      try {
        callback();
      } catch (error) {
        console.error(error);
      }
    }
  }
}
