// Telemetry frames for the built page: the registry's value list with chosen channels set,
// and the page-side feeder that pushes one through the fake bridge at a steady rate.
import copy from "../../generated/registry.json";

const ids = (copy as { channels: { id: string }[] }).channels.map((channel) => channel.id);

// The frame's value list: NaN (null on the wire) but for the given channels.
export function frameValues(values: Record<string, number>): (number | null)[] {
  return ids.map((id) => (Object.prototype.hasOwnProperty.call(values, id) ? (values[id] as number) : null));
}

// Runs in the page: replaces the values the feeder sends, starting it at `hz` when needed.
export function feedFrames(values: (number | null)[] | null, hz: number): void {
  const page = window as unknown as { __feed: { values: (number | null)[]; timer: ReturnType<typeof setInterval>; seq: number } | undefined };
  if (values === null) {
    if (page.__feed) clearInterval(page.__feed.timer);
    page.__feed = undefined;
    return;
  }
  if (page.__feed) {
    page.__feed.values = values;
    return;
  }
  const feed = {
    values,
    seq: 0,
    timer: setInterval(() => {
      feed.seq += 1;
      window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq: feed.seq, t: feed.seq, cap: 4, source: 1, v: feed.values } }));
    }, 1000 / hz),
  };
  page.__feed = feed;
}
