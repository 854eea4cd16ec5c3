// The multi-lap tab's slot rules, Load's conditions, the length warning and each channel in
// the unit settings.
import { describe, expect, it } from "vitest";

import { cellText, channelView, lengthsDiffer } from "../../src/pages/analysis/multilap/channel_view";
import { addSlot, chooseSlot, initialChoice, kDefaultChannels, loadBlock, type MultilapChoice, multilapRequest, removeSlot } from "../../src/pages/analysis/multilap/choice";
import { readMultilap } from "../../src/pages/analysis/multilap/report";
import { readSessionRow, type SessionRow } from "../../src/pages/sessions/answers";
import type { Units } from "../../src/viewer/units";

const row = (id: string, carKey = "gt7:car:210", trackKey = "gt7:track:1"): SessionRow =>
  readSessionRow({ id, gameId: "gt7", carKey, trackKey, carName: "Car", trackName: "Track", laps: 5, startedMs: 1 }) as SessionRow;

// Four filled slots of car 210 with their own laps, six channels and time alignment.
function fourSlots(): MultilapChoice {
  let c: MultilapChoice = { ...initialChoice(), channels: ["vehicle.speed", "engine.rpm"], alignment: "time", offset: 100 };
  c = addSlot(addSlot(c));
  ["s1", "s2", "s3", "s4"].forEach((id, at) => {
    c = chooseSlot(c, at, { session: row(id), lapId: `l${at}` });
  });
  return { ...c, offset: 100 };
}

describe("multi-lap slots", () => {
  it("starts with two empty slots, the four default channels and distance alignment", () => {
    const c = initialChoice();
    expect(c.slots).toHaveLength(2);
    expect([c.channels, c.alignment, c.offset, loadBlock(c)]).toEqual([kDefaultChannels, "distance", 0, "incomplete"]);
  });

  it("clears B to D for a new slot A of another car and keeps the channels and the alignment", () => {
    const c = chooseSlot(fourSlots(), 0, { session: row("s9", "gt7:car:999"), lapId: "" });
    expect(c.slots.map((s) => s.session?.id ?? null)).toEqual(["s9", null, null, null]);
    expect(c.slots.map((s) => s.lapId)).toEqual(["", "", "", ""]);
    expect([c.channels, c.alignment, c.offset]).toEqual([["vehicle.speed", "engine.rpm"], "time", 0]);
  });

  it("keeps the slots of A's car and track and clears only the others", () => {
    const base = chooseSlot(fourSlots(), 2, { session: row("s3", "gt7:car:999"), lapId: "l2" });
    const c = chooseSlot(base, 0, { session: row("s5"), lapId: "x" });
    expect(c.slots.map((s) => s.session?.id ?? null)).toEqual(["s5", "s2", null, "s4"]);
  });

  it("clears every other slot when A is cleared, and a change of B touches nothing else", () => {
    expect(chooseSlot(fourSlots(), 0, { session: null, lapId: "" }).slots.every((s) => s.session === null)).toBe(true);
    const c = chooseSlot(fourSlots(), 1, { session: row("s9", "gt7:car:999"), lapId: "" });
    expect(c.slots.map((s) => s.session?.id)).toEqual(["s1", "s9", "s3", "s4"]);
    expect(c.offset).toBe(100);
  });

  it("holds two to four slots and removes only C and D", () => {
    const c = fourSlots();
    expect(addSlot(c).slots).toHaveLength(4);
    expect(removeSlot(c, 1).slots).toHaveLength(4);
    expect(removeSlot(c, 2).slots.map((s) => s.session?.id)).toEqual(["s1", "s2", "s4"]);
  });

  it("offers Load only for a lap in every slot and no saved lap twice", () => {
    const c = fourSlots();
    expect(loadBlock(c)).toBeNull();
    const twice = chooseSlot(c, 3, { session: row("s2"), lapId: "l1" });
    expect(loadBlock(twice)).toBe("duplicate");
    // The same lap id of another session is another lap.
    expect(loadBlock(chooseSlot(c, 3, { session: row("s9"), lapId: "l1" }))).toBeNull();
    expect(loadBlock(chooseSlot(c, 3, { session: row("s4"), lapId: "" }))).toBe("incomplete");
    expect(multilapRequest(c)).toEqual({
      laps: [0, 1, 2, 3].map((at) => ({ sessionId: `s${at + 1}`, lapId: `l${at}` })),
      channels: ["vehicle.speed", "engine.rpm"],
      alignment: "time",
    });
  });
});

const lap = (lengthM: number | null, values: Record<string, (number | null)[]>, fuelUnit = "L") => ({
  summary: { number: 1, timeMs: 90_000, valid: true },
  session: { fuelUnit },
  lengthM,
  elapsedMs: [0, 1_000],
  values,
});
const report = (alignment: string, laps: unknown[], channels = ["vehicle.speed"]) => readMultilap({ alignment, axis: [0, 1], channels, laps });

describe("the length warning", () => {
  it.each([
    { why: "lap C 4 % longer than A", lengths: [3000, 3000, 3120], alignment: "distance", warns: true },
    { why: "lap C 2.9 % longer than A", lengths: [3000, 3000, 3087], alignment: "distance", warns: false },
    { why: "lap B 4 % shorter than A", lengths: [3000, 2880], alignment: "distance", warns: true },
    { why: "an unknown length of B is no difference", lengths: [3000, null], alignment: "distance", warns: false },
    { why: "A's length unknown", lengths: [null, 3500], alignment: "distance", warns: false },
    { why: "A's length 0", lengths: [0, 3500], alignment: "distance", warns: false },
    { why: "time alignment never warns", lengths: [3000, 3120], alignment: "time", warns: false },
  ])("$why", ({ lengths, alignment, warns }) => {
    expect(
      lengthsDiffer(
        report(
          alignment,
          lengths.map((m) => lap(m, {})),
        ),
      ),
    ).toBe(warns);
  });
});

describe("a compared channel in the unit settings", () => {
  const kKmh: Units = { speed: "kmh", temperature: "c", pressure: "psi" };
  const kMph: Units = { speed: "mph", temperature: "f", pressure: "bar" };

  it("converts the speed from m/s to the speed unit, in the plot and the table", () => {
    const r = report("distance", [lap(3000, { "vehicle.speed": [10, null] })]);
    const kmh = channelView(r, "vehicle.speed", kKmh);
    expect([kmh.unit, kmh.series[0], cellText(kmh, 0, 0), cellText(kmh, 0, 1)]).toEqual(["km/h", [36, null], "36 km/h", "—"]);
    const mph = channelView(r, "vehicle.speed", kMph);
    expect([mph.unit, cellText(mph, 0, 0)]).toEqual(["mph", "22.369 mph"]);
  });

  it("converts temperatures and pressures, and keeps a unitless channel bare", () => {
    const r = report("distance", [lap(3000, { "engine.waterTemp": [100, 90], "transmission.gear": [3, 4] })], ["engine.waterTemp", "transmission.gear"]);
    const hot = channelView(r, "engine.waterTemp", kMph);
    expect([hot.unit, cellText(hot, 0, 0)]).toEqual(["°F", "212 °F"]);
    const gear = channelView(r, "transmission.gear", kKmh);
    expect([gear.unit, gear.steps, cellText(gear, 0, 1)]).toEqual(["", true, "4"]);
  });

  it("draws enumerations and booleans as steps and reads them without decimals", () => {
    const r = report("distance", [lap(3000, { "surface.fl": [2.4, 1], "flags.absActive": [0, 1] })], ["surface.fl", "flags.absActive"]);
    const surface = channelView(r, "surface.fl", kKmh);
    const abs = channelView(r, "flags.absActive", kKmh);
    expect([surface.steps, cellText(surface, 0, 0), abs.steps, cellText(abs, 0, 1)]).toEqual([true, "2", true, "1"]);
  });

  it("draws the fuel level in the laps' own fuel unit only when they share one", () => {
    const fuel = (units: string[]) =>
      report(
        "distance",
        units.map((u) => lap(3000, { "fuel.level": [20.5, 20.25] }, u)),
        ["fuel.level"],
      );
    const same = channelView(fuel(["L", "L"]), "fuel.level", kMph);
    expect([same.unit, same.unitsUnknown, cellText(same, 1, 1)]).toEqual(["L", false, "20.25 L"]);
    const differ = channelView(fuel(["L", "kg"]), "fuel.level", kKmh);
    expect([differ.unit, differ.unitsUnknown, cellText(differ, 0, 0), cellText(differ, 1, 0)]).toEqual(["L", true, "20.5 L", "20.5 kg"]);
    const unknownA = channelView(fuel(["", "L"]), "fuel.level", kKmh);
    expect([unknownA.unit, unknownA.unitsUnknown, cellText(unknownA, 0, 0), cellText(unknownA, 1, 0)]).toEqual(["?", true, "20.5 ?", "20.5 L"]);
  });
});
