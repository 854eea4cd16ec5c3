import { describe, expect, it } from "vitest";

import { type CompareCandidate, compatibleWith, lapChart, readCandidates } from "../../src/setups/compare";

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
