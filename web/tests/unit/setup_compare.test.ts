import { describe, expect, it } from "vitest";

import { followedDriverName, followedLinkState, followingDriver } from "../../src/dashboard/document/follow";
import { type CompareCandidate, compatibleWith, lapChart, readCandidates } from "../../src/setups/compare";
import { lapRows, metricDeltaText, metricText, parameterDeltaText, parameterSideText, readComparison } from "../../src/setups/comparison";
import { currentRoleKey, roleKey } from "../../src/setups/role_key";

const candidate = (patch: Partial<CompareCandidate>): CompareCandidate => ({
  sessionId: "a",
  title: "",
  setupName: "",
  carName: "",
  trackName: "",
  startedMs: 0,
  gameId: "gt7",
  carKey: "c1",
  trackKey: "t1",
  sessionType: "race",
  ...patch,
});

describe("setup comparison", () => {
  it("offers against A only another session of the same game, car, track and session type", () => {
    const a = candidate({});
    const list = [
      a,
      candidate({ sessionId: "b" }),
      candidate({ sessionId: "p", sessionType: "practice" }),
      candidate({ sessionId: "o", trackKey: "t2" }),
      candidate({ sessionId: "c", carKey: "c2" }),
    ];
    expect(compatibleWith(a, list).map((entry) => entry.sessionId)).toEqual(["b"]);
    expect(compatibleWith(candidate({ trackKey: "" }), list)).toEqual([]);
  });

  it("reads candidates field by field", () => {
    const read = readCandidates({ sessions: [{ sessionId: "x", title: 4, startedMs: "1" }, { sessionId: "" }, null], truncated: true });
    expect(read.truncated).toBe(true);
    expect(read.sessions).toEqual([expect.objectContaining({ sessionId: "x", title: "", startedMs: Number.NaN })]);
    expect(readCandidates(null)).toEqual({ sessions: [], truncated: false });
  });

  it("draws one eligible lap per side as one dot at x 35 with at least 100 ms of padding", () => {
    const chart = lapChart([{ number: 3, timeMs: 90_000 }], [{ number: 5, timeMs: 90_000 }]);
    expect(chart).toMatchObject({ lo: 89_900, hi: 90_100 });
    expect(chart?.a).toEqual([{ x: 35, y: 100, timeMs: 90_000, number: 3 }]);
    expect(chart?.b.map((point) => point.x)).toEqual([35]);
  });

  it("spreads the longer side over 530 px and pads by 10 % of the range", () => {
    const chart = lapChart(
      [
        { number: 1, timeMs: 90_000 },
        { number: 2, timeMs: 100_000 },
        { number: 3, timeMs: 95_000 },
      ],
      [{ number: 1, timeMs: 92_000 }],
    );
    expect(chart?.lo).toBe(89_000);
    expect(chart?.hi).toBe(101_000);
    expect(chart?.a.map((point) => point.x)).toEqual([35, 300, 565]);
    expect(chart?.a[1]?.y).toBeCloseTo(25 + (1000 / 12_000) * 150, 9);
  });

  it("draws nothing without a lap", () => {
    expect(lapChart([], [])).toBeNull();
  });
});

describe("setup comparison answer", () => {
  const side = (patch: Record<string, unknown>) => ({
    setup: { name: "Soft" },
    session: { id: "s1", title: "Race", carName: "Car", trackName: "Track", sessionType: "race", status: "closed" },
    eligibleLaps: 3,
    totalLaps: 5,
    unknownPitLaps: 1,
    exclusions: { pit: 1, outLap: 1 },
    truncated: false,
    traceLimited: false,
    bestLapMs: 90_000,
    averageMs: 90_500,
    medianMs: 90_400,
    consistencyMs: 412.345,
    laps: [{ lapId: 7, number: 2, timeMs: 90_000 }],
    ...patch,
  });

  it("reads each side field by field, a wrong type or a non-finite number reading as absent", () => {
    const read = readComparison({
      a: side({}),
      b: side({
        bestLapMs: "90000",
        exclusions: { pit: Number.NaN, invalid: 2, bogus: 9 },
        eligibleLaps: -4,
        laps: [{ timeMs: null }, { lapId: "x", number: "3", timeMs: 91_000 }, 5],
      }),
      delta: { bestLapMs: 1500, averageMs: null, medianMs: Number.POSITIVE_INFINITY },
      differences: [{ key: "gt7.springFront", a: { value: 2.5, unit: "Hz" }, b: { value: "2.7" }, delta: 0.2 }, { key: 3 }],
    });
    expect(read.a).toMatchObject({ setupName: "Soft", eligibleLaps: 3, exclusions: { pit: 1, outLap: 1 }, laps: [{ lapId: "7", number: 2, timeMs: 90_000 }] });
    expect(read.b).toMatchObject({ bestLapMs: null, eligibleLaps: 0, exclusions: { invalid: 2 } });
    expect(read.b.laps).toEqual([{ lapId: "x", number: Number.NaN, timeMs: 91_000 }]);
    expect(read.delta).toEqual({ bestLapMs: 1500, averageMs: null, medianMs: null, consistencyMs: null });
    expect(read.differences).toEqual([{ key: "gt7.springFront", a: { value: 2.5, unit: "Hz" }, b: null, delta: 0.2 }]);
    // The back end leaves the delta out when a side has fewer than three eligible laps.
    expect(readComparison({ delta: null }).delta).toBeNull();
    expect(readComparison("nonsense").a).toMatchObject({ setupName: "", eligibleLaps: 0, laps: [] });
  });

  it.each([
    ["bestLapMs", 90_000, "1:30.000", "a lap time"],
    ["consistencyMs", 412.345, "0.412 s", "seconds, at most three decimals"],
    ["consistencyMs", 1500, "1.5 s", "trailing zeros dropped"],
    ["medianMs", null, "—", "absent"],
  ] as const)("shows %s %s as %s (%s)", (metric, value, text, _why) => {
    expect(metricText(metric, value)).toBe(text);
  });

  it.each([
    [1500, "+1.500 s"],
    [-250, "−0.250 s"],
    [0, "±0.000 s"],
    [null, "—"],
  ])("writes the B−A delta %s as %s", (value, text) => {
    expect(metricDeltaText(value)).toBe(text);
  });

  it("writes changed parameters with 12 significant digits, B's unit and a plus for a positive delta", () => {
    const difference = { key: "k", a: { value: 2.5, unit: "Hz" }, b: { value: 2.7, unit: "Hz" }, delta: 0.20000000000000018 };
    expect(parameterSideText(difference.a, "en")).toBe("2.5 Hz");
    expect(parameterSideText({ value: 1 / 3, unit: "" }, "en")).toBe("0.333333333333");
    expect(parameterSideText(null, "en")).toBe("—");
    expect(parameterDeltaText(difference, "en")).toBe("+0.2 Hz");
    expect(parameterDeltaText({ ...difference, delta: -1, b: null }, "en")).toBe("-1");
    expect(parameterDeltaText({ ...difference, delta: null }, "en")).toBe("—");
    expect(parameterSideText({ value: 2.5, unit: "" }, "pt-BR")).toBe("2,5");
  });

  it("lists the fold's rows up to the longer side, a dash where a side has fewer laps", () => {
    const lap = (number: number) => ({ lapId: String(number), number, timeMs: 90_000 + number });
    expect(lapRows([lap(1), lap(2)], [lap(5)])).toEqual([
      { a: lap(1), b: lap(5) },
      { a: lap(2), b: null },
    ]);
  });
});

describe("the setup views' role key", () => {
  it.each([
    [{ role: "off" }, "off"],
    [{ role: "sharing" }, "sharing"],
    [{ role: "engineer", driver: "Bia", state: "connected" }, "engineer:Bia:connected"],
    [{ role: "engineer", driver: "Bia", state: "reconnecting" }, "engineer:Bia:reconnecting"],
  ])("keys %o as %s", (status, key) => {
    expect(roleKey(status)).toBe(key);
  });

  it("follows the window's follow state and its link state", () => {
    expect(currentRoleKey()).toBe("off");
    followingDriver.value = true;
    followedDriverName.value = "Bia";
    followedLinkState.value = "connecting";
    try {
      expect(currentRoleKey()).toBe("engineer:Bia:connecting");
      followedLinkState.value = "connected";
      expect(currentRoleKey()).toBe("engineer:Bia:connected");
    } finally {
      followingDriver.value = false;
      followedDriverName.value = "";
      followedLinkState.value = "";
    }
  });
});
