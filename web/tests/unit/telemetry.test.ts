import { describe, expect, it } from "vitest";

import { TelemetryStore } from "../../src/host/telemetry";
import { registry, type ChannelDef } from "../../src/registry";
import { framePayload, sessionPayload, statusPayload, trackPayload } from "../support/event_payloads";

function clockStore() {
  const clock = { now: 1_000 };
  const store = new TelemetryStore(registry.channels, () => clock.now);
  return { clock, store };
}

const position = (id: string) => registry.channels.findIndex((c) => c.id === id);

describe("the telemetry store", () => {
  it("holds one NaN per registry channel until a frame arrives", () => {
    const { store } = clockStore();
    expect(store.values).toHaveLength(registry.channelCount);
    expect(store.values.every(Number.isNaN)).toBe(true);
    expect(store.hasData).toBe(false);
    expect(store.readId("no.such.channel")).toBeNaN();
    expect(store.read(registry.channelCount)).toBeNaN();
  });

  // A frame that leaves its form (a text among the values, no frame at all) never reaches the
  // store: tests/unit/event_contract.test.ts.
  it("overwrites only the leading positions of a short frame; nulls read as NaN", () => {
    const { store } = clockStore();
    store.applyFrame(framePayload({ seq: 1, cap: 4, source: 2, v: registry.channels.map((_, i) => i) }));
    store.applyFrame(framePayload({ seq: 2, cap: 3, source: 2, v: [10, null, null, 13] }));
    expect(store.read(0)).toBe(10);
    expect(store.read(1)).toBeNaN();
    expect(store.read(2)).toBeNaN();
    expect(store.read(3)).toBe(13);
    expect(store.read(4)).toBe(4);
    expect([store.cap, store.source, store.seq]).toEqual([3, 2, 2]);
    store.applyFrame(framePayload({ seq: 3, cap: 1, v: new Array(registry.channelCount + 5).fill(1) }));
    expect(store.values.every((v) => v === 1)).toBe(true);
    expect(store.seq).toBe(3);
  });

  it("is live until the last frame is more than 1,500 ms old", () => {
    const { clock, store } = clockStore();
    store.applyFrame(framePayload({ cap: 1 }));
    clock.now += 1_500;
    expect(store.hasData).toBe(true);
    clock.now += 1;
    expect([store.stale, store.hasData]).toEqual([true, false]);
  });

  it("tells channels available by packet level, system channels always", () => {
    const { store } = clockStore();
    const byLevel = (level: string) => registry.channels.find((c) => c.requires === level && c.provenance !== "SYSTEM")!;
    const system = registry.channels.find((c) => c.provenance === "SYSTEM")!;
    expect(store.available(system)).toBe(true);
    expect(store.available(byLevel("packet.A"))).toBe(false);
    store.applyFrame(framePayload({ cap: 2 }));
    expect(store.available(byLevel("packet.A").id)).toBe(true);
    expect(store.available(byLevel("packet.B"))).toBe(true);
    expect(store.available(byLevel("packet.TILDE"))).toBe(false);
    store.applyFrame(framePayload({ cap: 4 }));
    expect(store.available(byLevel("packet.C"))).toBe(true);
    expect(store.available("no.such.channel")).toBe(false);
  });

  it("shows samples only with placeholders on and no live data", () => {
    const { clock, store } = clockStore();
    const changes: number[] = [];
    store.subscribe("placeholders", () => changes.push(1));
    expect(store.readId("vehicle.speed")).toBeNaN();
    expect(store.text("vehicle.carName")).toBeUndefined();
    store.setPlaceholders(true);
    store.setPlaceholders(true);
    expect(changes).toHaveLength(1);
    expect(store.readId("vehicle.speed")).toBe(58.3);
    expect(store.readId("engine.rpm")).toBe(6840);
    expect(store.readId("timing.lastLap")).toBe(101874);
    expect(store.text("vehicle.carName")).toBe("Sample Car GT3 '24");
    expect(store.text("connection.psIp")).toBe("192.168.0.10");
    const textChannel = registry.channels.find((c) => c.kind === "text" && !c.id.startsWith("vehicle.") && c.id !== "session.trackName" && c.id !== "connection.psIp");
    if (textChannel) expect(store.text(textChannel.id)).toBe(textChannel.label);
    store.setMeta({ "vehicle.carName": "Real Car" });
    expect(store.text("vehicle.carName")).toBe("Real Car");
    expect(store.meta.has("vehicle.class")).toBe(false);
    store.applyFrame(framePayload({ cap: 1 }));
    expect(store.readId("vehicle.speed")).toBeNaN();
    clock.now += 2_000;
    expect(store.readId("vehicle.speed")).toBe(58.3);
    expect(store.read(position("vehicle.speed"))).toBe(58.3);
  });

  it.each<[Partial<ChannelDef>, number]>([
    [{ id: "x.onTrack", kind: "bool" }, 1],
    [{ id: "x.flag", kind: "bool" }, 0],
    [{ id: "surface.fl", kind: "enum" }, 1],
    [{ id: "x.mode", kind: "enum" }, 0],
    [{ id: "x.sectorTime", kind: "time" }, 95432],
    [{ id: "x.suspension.fl", kind: "number" }, 0.078],
    [{ id: "x.slipRatio", kind: "number" }, 0.02],
    [{ id: "x.linearSpeed", kind: "number" }, 58.3],
    [{ id: "x.radius", kind: "number" }, 0.33],
    [{ id: "x.ranged", kind: "number", min: 10, max: 20 }, 16],
    [{ id: "x.open", kind: "number", min: 10, max: null }, 0],
  ])("samples %o as %d", (def, value) => {
    const channel = { min: null, max: null, label: "X", provenance: "DIRECT", requires: "packet.A", ...def } as ChannelDef;
    const store = new TelemetryStore([channel], () => 0);
    store.setPlaceholders(true);
    expect(store.read(0)).toBeCloseTo(value, 10);
  });

  it("keeps the other payloads and emits their topics", () => {
    const { store } = clockStore();
    const topics: string[] = [];
    for (const topic of ["frame", "status", "session", "meta", "tracks", "standings"] as const) store.subscribe(topic, () => topics.push(topic));
    const off = store.subscribe("frame", () => topics.push("frame again"));
    off();
    store.applyFrame(framePayload({ cap: 1 }));
    store.setStatus(statusPayload({ state: "CONNECTED" }));
    store.setSession(sessionPayload({ sessionId: "s" }));
    store.setMeta({});
    store.setTracks([trackPayload({ id: "t" })]);
    store.setStandings([]);
    expect(topics).toEqual(["frame", "status", "session", "meta", "tracks", "standings"]);
    expect(store.status).toEqual(statusPayload({ state: "CONNECTED" }));
    expect(store.session?.sessionId).toBe("s");
    expect(store.tracks).toEqual([trackPayload({ id: "t" })]);
    expect(store.standings).toEqual([]);
  });
});
