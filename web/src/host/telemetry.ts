// The page's newest engine state. Frame values live in one preallocated array that every
// frame overwrites in place, so the stream at display rate allocates nothing here.
import type { CarStanding, EngineStatus, Frame, SessionSnapshot, TrackListEntry } from "../../generated/events";
import { registry, type ChannelDef, type PacketLevel } from "../registry";
import { sampleText, sampleValue } from "./samples";

export type { EngineStatus } from "../../generated/events";

export type TelemetryTopic = "frame" | "status" | "session" | "meta" | "tracks" | "standings" | "placeholders";

// The last frame counts as live for this long.
export const kStaleMs = 1500;

const kPacketLevels: Record<PacketLevel, number> = {
  "packet.A": 1,
  "packet.B": 2,
  "packet.TILDE": 3,
  "packet.C": 4,
};

export class TelemetryStore {
  readonly channels: readonly ChannelDef[];
  readonly values: Float64Array;
  cap = 0;
  source = 0;
  seq = 0;
  lastFrameAt = Number.NEGATIVE_INFINITY;
  meta = new Map<string, string>();
  status: EngineStatus | null = null;
  session: SessionSnapshot | null = null;
  tracks: TrackListEntry[] = [];
  standings: CarStanding[] = [];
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

  // The payloads come checked against their generated forms (host/event_check.ts): one that
  // leaves its form never reaches the store, which keeps its last good state.

  // Positions past the frame's list keep their values; a null value reads as NaN.
  applyFrame(frame: Frame): void {
    const list = frame.v;
    const values = this.values;
    const count = Math.min(list.length, values.length);
    for (let at = 0; at < count; ++at) values[at] = list[at] ?? Number.NaN;
    this.cap = frame.cap;
    this.source = frame.source;
    this.seq = frame.seq;
    this.lastFrameAt = this.now();
    this.emit("frame");
  }

  setStatus(status: EngineStatus): void {
    this.status = status;
    this.emit("status");
  }

  setSession(session: SessionSnapshot): void {
    this.session = session;
    this.emit("session");
  }

  // The whole map is replaced.
  setMeta(meta: Record<string, string>): void {
    this.meta = new Map(Object.entries(meta));
    this.emit("meta");
  }

  setTracks(tracks: TrackListEntry[]): void {
    this.tracks = tracks;
    this.emit("tracks");
  }

  setStandings(standings: CarStanding[]): void {
    this.standings = standings;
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
