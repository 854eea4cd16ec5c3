// Shared readings of the chart renderers: whether a new frame came since the last tick, and a
// channel's value in its display unit.
import { channelById, type ChannelDef } from "../registry";
import type { RendererProps } from "../viewer/renderer";
import { convertUnit } from "../viewer/units";

// True once per new frame, or on every tick while placeholders stand in for live data.
export function frameTicker(props: RendererProps): () => boolean {
  let seq = Number.NaN;
  return () => {
    const store = props.store;
    if (store.placeholders && !store.hasData) return true;
    if (store.seq === seq) return false;
    seq = store.seq;
    return true;
  };
}

export function displayReader(props: RendererProps, id: string): { channel: ChannelDef | undefined; read: () => number; convert: (raw: number) => number } {
  const channel = channelById(id);
  const convert = (raw: number) =>
    channel && channel.kind === "number" && Number.isFinite(raw) ? convertUnit(channel, raw, props.context.units, "", props.context.game).value : raw;
  return { channel, read: () => convert(props.store.readId(id)), convert };
}

// At most `hz` times a second.
export function rateLimit(hz: number): (now: number) => boolean {
  let last = Number.NEGATIVE_INFINITY;
  const gap = 1000 / hz;
  return (now) => {
    if (now - last < gap) return false;
    last = now;
    return true;
  };
}

// What a chart's drawing depends on: the newest frame, or every tick while placeholders
// stand in for live data.
export function frameState(props: RendererProps): (now: number) => readonly unknown[] {
  return (now) => [props.store.placeholders && !props.store.hasData ? now : props.store.seq, props.store.session];
}
