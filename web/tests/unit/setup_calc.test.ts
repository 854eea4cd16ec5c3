import { describe, expect, it } from "vitest";

import { differsFromSuggestion, inGameValue, kMaxSetupItems, readCarSetup } from "../../src/setups/in_game";
import { kSetupCalcDefaults, readSetupCalcInput, type SetupCalcInput, type SetupKind, suggestSetup } from "../../src/setups/setup_calc";

const values = (kind: SetupKind, patch: Partial<SetupCalcInput>) =>
  Object.fromEntries(suggestSetup(kind, { ...kSetupCalcDefaults, ...patch }).map((item) => [item.key, item.value]));

describe("setup calculator", () => {
  it.each([
    { kind: "gt7", patch: {}, expected: { "gt7.springFront": 2.62, "gt7.springRear": 2.71, "gt7.arbFront": 6, "gt7.camberFront": 1.2 }, why: "a sports car at 52 %" },
    { kind: "gt7", patch: { drivetrain: "AWD", balance: "understeer" }, expected: { "gt7.torqueRear": 75, "gt7.lsdAccel": 35 }, why: "AWD understeer" },
    { kind: "gt7", patch: { frontPct: 95 }, expected: { "gt7.arbFront": 7, "gt7.arbRear": 4 }, why: "front share clamped to 70 %" },
    { kind: "f1", patch: { track: "mixed", wet: true, balance: "understeer" }, expected: { frontWing: 37, rearWing: 30, diffOnThrottle: 45 }, why: "28 + 6 + 3" },
    { kind: "f1", patch: { track: "tight", wet: true, balance: "oversteer" }, expected: { frontWing: 49, rearWing: 50 }, why: "rear wing clamped to 50" },
    { kind: "f1", patch: { priority: "quali" }, expected: { frontCamber: -3, tyrePressureFront: 23.5 }, why: "qualifying" },
    { kind: "forza", patch: { surface: "dirt" }, expected: { "fz.tyreFront": 28.5, "fz.arbFront": 34.3 }, why: "dirt only counts in Forza Horizon" },
    { kind: "fh", patch: { surface: "dirt" }, expected: { "fz.tyreFront": 26, "fz.camberFront": -0.8, "fz.arbFront": 25.7 }, why: "Forza Horizon on dirt" },
    { kind: "fh", patch: { springMin: 50, springMax: 150 }, expected: { "fz.springFront": 102, "fz.springRear": 98 }, why: "a spring range" },
    { kind: "forza", patch: { drivetrain: "AWD", balance: "oversteer" }, expected: { "fz.diffRearAccel": 55, "fz.diffCenter": 65 }, why: "Forza AWD" },
  ] as const)("$kind: $why", ({ kind, patch, expected }) => {
    expect(values(kind, patch)).toMatchObject(expected);
  });

  it("leaves the springs out without a valid range", () => {
    for (const range of [
      { springMin: 0, springMax: 0 },
      { springMin: 150, springMax: 50 },
      { springMin: -1, springMax: 50 },
    ])
      expect(values("forza", range)["fz.springFront"]).toBeUndefined();
  });

  it("reads any input as its defaults where a field is wrong", () => {
    expect(readSetupCalcInput({ carClass: "truck", frontPct: "52", wet: 1, track: "fast" })).toEqual({ ...kSetupCalcDefaults, track: "fast" });
    expect(readSetupCalcInput(null)).toEqual(kSetupCalcDefaults);
  });
});

describe("the setup in the car", () => {
  it("reads items with a text key and a numeric value, a decimal comma as the game shows it", () => {
    const text = JSON.stringify([{ key: "frontWing", value: 30 }, { key: "rearWing", value: "2,5" }, { key: 3, value: 1 }, { key: "x", value: "abc" }, null]);
    expect(readCarSetup(text)).toEqual([
      { key: "frontWing", value: 30 },
      { key: "rearWing", value: 2.5 },
    ]);
  });

  it.each([
    { text: "not json", why: "no JSON" },
    { text: '{"key":"a","value":1}', why: "no list" },
    { text: `[${"1,".repeat(40_000)}1]`, why: "over 64 KiB" },
  ])("reads nothing from $why", ({ text }) => {
    expect(readCarSetup(text)).toEqual([]);
  });

  it("keeps the first 200 items", () => {
    const text = JSON.stringify(Array.from({ length: 300 }, (_, at) => ({ key: `k${at}`, value: at })));
    expect(readCarSetup(text).length).toBe(kMaxSetupItems);
  });

  it("takes an axle's tyre pressure as the mean of its wheels, else its own item", () => {
    const items = [
      { key: "tyrePressureFL", value: 24 },
      { key: "tyrePressureFR", value: 25 },
      { key: "tyrePressureRL", value: 22 },
      { key: "tyrePressureRear", value: 21 },
    ];
    expect(inGameValue(items, "tyrePressureFront")).toBe(24.5);
    expect(inGameValue(items, "tyrePressureRear")).toBe(21);
    expect(inGameValue(items, "frontWing")).toBeNull();
  });

  it("marks a value changed beyond half the last shown decimal", () => {
    const suggested = { key: "tyrePressureFront", value: 24, digits: 1, unit: "psi" };
    expect(differsFromSuggestion(24.04, suggested)).toBe(false);
    expect(differsFromSuggestion(24.06, suggested)).toBe(true);
  });
});
