import { describe, expect, it } from "vitest";

import { channelById, type ChannelDef } from "../../src/registry";
import { channelLabel, channelText } from "../../src/viewer/channel_text";
import { enumTranslator } from "../../src/viewer/enum_text";
import { formatChannelValue, kDefaultValueOptions, type FormatContext, type ValueOptions } from "../../src/viewer/format";
import { convertUnit, type Units } from "../../src/viewer/units";

const kmh: Units = { speed: "kmh", temperature: "c", pressure: "psi" };

function source(values: Record<string, number> = {}, texts: Record<string, string> = {}) {
  return {
    readId: (id: string) => values[id] ?? Number.NaN,
    text: (id: string) => texts[id],
  };
}

function context(patch: Partial<FormatContext> = {}): FormatContext {
  return { units: kmh, lang: "en", translate: enumTranslator("en"), source: source(), game: "gt7", ...patch };
}

function channel(id: string): ChannelDef {
  const found = channelById(id);
  if (!found) throw new Error(`no channel ${id}`);
  return found;
}

function format(id: string, raw: number, options: Partial<ValueOptions> = {}, patch: Partial<FormatContext> = {}) {
  return formatChannelValue(channelById(id), raw, { ...kDefaultValueOptions, ...options }, context(patch));
}

describe("formatChannelValue", () => {
  it.each([
    ["engine.rpm", 7412.6, {}, {}, "7413", "rpm"],
    ["engine.rpm", 7412.64, { decimals: 1 }, {}, "7412.6", "rpm"],
    ["vehicle.speed", 58.3, {}, {}, "210", "km/h"],
    ["vehicle.speed", 58.3, {}, { units: { ...kmh, speed: "mph" } }, "130", "mph"],
    ["vehicle.speed", 58.3, { unit: "ms" }, {}, "58.3", "m/s"],
    ["timing.lastLap", 101874, {}, {}, "1:41.874", ""],
    ["timing.lastLap", -1, {}, {}, "—", ""],
    ["delta.live", -117, {}, {}, "\u22120.117", "s"],
    ["delta.live", 250, {}, {}, "+0.250", "s"],
    ["delta.live", 0, {}, {}, "±0.000", "s"],
    ["delta.live", -117, { decimals: 1 }, {}, "\u22120.1", "s"],
    ["tyres.fl.slip", 0.02, {}, {}, "2", "%"],
    ["suspension.fl.height", 0.078, {}, {}, "78", "mm"],
    ["tyres.fl.pressure", 180, {}, {}, "26.1", "psi"],
    ["tyres.fl.pressure", 180, {}, { units: { ...kmh, pressure: "bar" } }, "1.80", "bar"],
    ["tyres.fl.pressure", 180, {}, { units: { ...kmh, pressure: "kpa" } }, "180", "kPa"],
    ["fuel.level", 40.25, {}, { game: "f1" }, "40.3", "kg"],
    ["fuel.level", 40, {}, { game: "forza" }, "40.0", "%"],
    ["fuel.level", 40, {}, {}, "40.0", "L"],
    ["flags.inGear", 1, {}, {}, "ON", ""],
    ["flags.inGear", 0.2, {}, {}, "OFF", ""],
    ["session.dayProgression", 13 * 3_600_000 + 5 * 60_000 + 24 * 3_600_000, {}, {}, "13:05", ""],
    ["replay.position", 12_340, {}, {}, "12.3 s", ""],
    ["replay.duration", 125_000, {}, {}, "2:05", ""],
    ["engine.rpm", Number.NaN, { prefix: "<", suffix: ">" }, {}, "—", "rpm"],
    ["vehicle.speed", Number.NaN, { unit: "mph" }, {}, "—", "mph"],
    ["tyres.fl.pressure", Number.NaN, { unit: "bar" }, {}, "—", "bar"],
    ["tyres.fl.temperature", Number.NaN, { unit: "f" }, {}, "—", "°F"],
    ["engine.rpm", 7000, { prefix: "<", suffix: ">", hideUnit: true }, {}, "<7000>", ""],
    ["no.such.channel", 1, {}, {}, "—", ""],
  ] as const)("%s %s %j %j → %s %s", (id, raw, options, patch, text, unit) => {
    expect(format(id, raw, options, patch)).toEqual({ text, unit });
  });

  it("shows the gear letters", () => {
    expect(format("transmission.gear", 0, {}, { source: source({ "flags.inGear": 0 }) }).text).toBe("N");
    expect(format("transmission.gear", 0, {}, { source: source({ "flags.inGear": 1 }) }).text).toBe("R");
    expect(format("transmission.gear", 3.2).text).toBe("3");
  });

  it("reads texts, with the unknown car and track in the language", () => {
    const texts = source({}, { "vehicle.carName": "Unknown Car — ID 3456", "session.trackName": "Unknown Track" });
    expect(format("vehicle.carName", Number.NaN, { prefix: "x" }, { source: texts })).toEqual({ text: "Unknown car (ID 3456)", unit: "" });
    expect(format("session.trackName", Number.NaN, {}, { source: texts, lang: "pt-BR" }).text).toBe("Pista não identificada");
    expect(format("vehicle.carName", Number.NaN).text).toBe("—");
  });

  it("translates enum labels in Portuguese and keeps out-of-range numbers", () => {
    expect(format("connection.state", 2).text).toBe("WAITING FOR GAME");
    expect(format("connection.state", 2, {}, { lang: "pt-BR", translate: enumTranslator("pt-BR") }).text).toBe("AGUARDANDO");
    expect(format("connection.state", 42).text).toBe("42");
  });
});

describe("convertUnit and displayUnit", () => {
  it.each([
    ["tyres.fl.temperature", 100, "", { ...kmh, temperature: "f" }, 212, "°F"],
    ["tyres.fl.slip", 0.1, "ratio", kmh, 0.1, ""],
    ["suspension.fl.height", 0.078, "m", kmh, 0.078, "m"],
    ["delta.trend", 50, "", kmh, 0.05, "s/s"],
  ] as const)("%s %s with %j", (id, raw, override, units, value, unit) => {
    const converted = convertUnit(channel(id), raw, units, override);
    expect(converted.value).toBeCloseTo(value, 9);
    expect(converted.unit).toBe(unit);
  });

  it("names the display unit with the settings' units", () => {
    expect(convertUnit(channel("vehicle.speed"), 0, { ...kmh, speed: "mph" }, "").unit).toBe("mph");
    expect(convertUnit(channel("timing.lastLap"), 0, kmh, "").unit).toBe("");
  });
});

describe("channelText", () => {
  const description = "Pressure of the tyre. GT7 often sends a stale value here. Read every frame (Packet B+ only).";

  it("adapts GT7 texts for another game and keeps them for gt7", () => {
    expect(channelText(description, "acc")).toBe("Pressure of the tyre. Read every frame.");
    expect(channelText(description, "gt7")).toBe(description);
  });

  it("replaces GT7 by the game's short name and falls back to the whole text", () => {
    expect(channelText("Best lap in GT7 terms.", "acc")).toBe("Best lap in ACC terms.");
    expect(channelText("GT7: only on the track.", "acc")).toBe("ACC: only on the track.");
  });

  it("gives the label in the language", () => {
    expect(channelLabel(channel("vehicle.speed"), "pt-BR")).toBe(channel("vehicle.speed").labelPt);
    expect(channelLabel(channel("vehicle.speed"), "en")).toBe(channel("vehicle.speed").label);
  });
});
