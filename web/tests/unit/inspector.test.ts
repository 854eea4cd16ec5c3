import { describe, expect, it } from "vitest";

import { TelemetryStore } from "../../src/host/telemetry";
import { ChangeTracker, idTooltip, type InspectorRow, inspectorRows, liveCells, rawCardNote, sinceText, unitText } from "../../src/pages/inspector/model";
import { registry } from "../../src/registry";

const units = { speed: "kmh", temperature: "c", pressure: "psi" };
const en = { units, lang: "en" };

function source(cap: number, values: Record<string, number> = {}, meta: Record<string, string> = {}) {
  const array = new Float64Array(registry.channels.length).fill(Number.NaN);
  registry.channels.forEach((channel, at) => {
    const value = values[channel.id];
    if (value !== undefined) array[at] = value;
  });
  return { values: array, meta: new Map(Object.entries(meta)), cap };
}

function row(game: string, id: string): InspectorRow {
  const found = inspectorRows(game, "").find((each) => each.channel.id === id);
  if (!found) throw new Error(`${game} lists no ${id}`);
  return found;
}

function cells(game: string, id: string, from: ReturnType<typeof source>, now = 1000) {
  return liveCells(row(game, id), from, new ChangeTracker(registry.channels.length), now, { ...en, game });
}

describe("the Updated cell", () => {
  it.each([
    [2500, "2.5s"],
    [10_000, "10s"],
    [10_040, "10s"],
    [149, "0.1s"],
    [0, "0s"],
    [undefined, "—"],
  ])("%s ms → %s", (elapsed, text) => {
    expect(sinceText(elapsed)).toBe(text);
  });

  it("stays — for a value that never changed while the page was shown, and counts from a change", () => {
    const tracker = new ChangeTracker(registry.channels.length);
    const rpm = row("gt7", "engine.rpm");
    const steady = source(4);
    expect(liveCells(rpm, steady, tracker, 1000, { ...en, game: "gt7" }).updated).toBe("—");
    const moved = source(4, { "engine.rpm": 5000 });
    liveCells(rpm, moved, tracker, 2000, { ...en, game: "gt7" });
    expect(liveCells(rpm, moved, tracker, 4500, { ...en, game: "gt7" }).updated).toBe("2.5s");
  });
});

describe("availability", () => {
  it("GT7 at packet level A crosses a packet.B channel and leaves SYSTEM channels alone", () => {
    const levelA = source(1, { "steering.wheelRotation": 1.2, "connection.packetRate": 60 });
    expect(cells("gt7", "steering.wheelRotation", levelA).available).toBe("✕");
    expect(cells("gt7", "connection.packetRate", levelA).available).toBe("✓");
    expect(cells("gt7", "connection.packetsReceived", levelA).available).toBe("—");
  });

  it("with capability 0 every GT7 channel but SYSTEM ones is crossed", () => {
    const none = source(0);
    for (const each of inspectorRows("gt7", "")) {
      const text = liveCells(each, none, new ChangeTracker(registry.channels.length), 1, { ...en, game: "gt7" }).available;
      if (each.provenance === "SYSTEM") expect(text, each.channel.id).not.toBe("✕");
      else expect(text, each.channel.id).toBe("✕");
    }
  });

  it("a game without packet variants shows — for a channel without a value", () => {
    expect(cells("acc", "engine.rpm", source(0)).available).toBe("—");
    expect(cells("acc", "engine.rpm", source(0, { "engine.rpm": 3000 })).available).toBe("✓");
  });

  it("a text channel without its text shows — as value and ✓ once the capability allows it", () => {
    expect(cells("gt7", "session.trackName", source(4))).toMatchObject({ value: "—", available: "✓" });
    expect(cells("gt7", "session.trackName", source(4, {}, { "session.trackName": "Suzuka" })).value).not.toBe("—");
  });
});

describe("the rows", () => {
  it("lists the game's channels in registry order", () => {
    const rows = inspectorRows("gt7", "");
    expect(rows).toHaveLength(185);
    expect(rows.map((each) => each.index)).toEqual([...rows.map((each) => each.index)].sort((a, b) => a - b));
  });

  it.each([
    ["system", (each: InspectorRow) => [each.channel.id, each.channel.label, each.channel.labelPt, each.channel.provenance].some((text) => text.toLowerCase().includes("system"))],
    ["rpm", (each: InspectorRow) => [each.channel.id, each.channel.label, each.channel.labelPt].some((text) => text.toLowerCase().includes("rpm"))],
    ["RPM", (each: InspectorRow) => [each.channel.id, each.channel.label, each.channel.labelPt].some((text) => text.toLowerCase().includes("rpm"))],
  ])("the filter %s keeps only matching rows and every one of them", (search, matches) => {
    const all = inspectorRows("gt7", "");
    const kept = inspectorRows("gt7", search);
    expect(kept.length).toBeGreaterThan(0);
    expect(kept.map((each) => each.channel.id)).toEqual(all.filter(matches).map((each) => each.channel.id));
  });

  it("the filter system lists the application's own channels", () => {
    const ids = inspectorRows("gt7", "system").map((each) => each.channel.id);
    for (const each of inspectorRows("gt7", "").filter((one) => one.channel.provenance === "SYSTEM")) expect(ids).toContain(each.channel.id);
  });

  it("the filter rpm finds engine.rpm", () => {
    expect(inspectorRows("gt7", "rpm").map((each) => each.channel.id)).toContain("engine.rpm");
  });

  it("the unit is the display unit for numbers and the kind's name otherwise", () => {
    expect(unitText(row("gt7", "vehicle.speed").channel, units, "gt7")).toBe("km/h");
    expect(unitText(row("gt7", "vehicle.speed").channel, { ...units, speed: "mph" }, "gt7")).toBe("mph");
    expect(unitText(row("gt7", "session.trackName").channel, units, "gt7")).toBe("text");
  });
});

describe("Automobilista 2", () => {
  it("opens the first card with the tyre temperature note and explains delta.live", () => {
    expect(rawCardNote("ams2")).toBe("sessions.ams2Temperature");
    expect(rawCardNote("gt7")).toBeUndefined();
    const translate = (key: string) => `<${key}>`;
    expect(idTooltip(row("ams2", "delta.live").channel, "ams2", translate)).toBe("<sessions.ams2Delta>");
    expect(idTooltip(row("ams2", "engine.rpm").channel, "ams2", translate)).not.toContain("<");
  });
});

describe("sample values", () => {
  it("never appear, even with the placeholders on and no data", () => {
    const store = new TelemetryStore();
    store.setPlaceholders(true);
    expect(Number.isFinite(store.readId("engine.rpm"))).toBe(true);
    const tracker = new ChangeTracker(registry.channels.length);
    for (const each of inspectorRows("gt7", "")) {
      const live = liveCells(each, store, tracker, 1, { ...en, game: "gt7" });
      if (each.channel.kind === "number") expect(live.value, each.channel.id).toBe("—");
      expect(live.updated).toBe("—");
    }
  });
});
