// The engineer desk's reading of the driver's library: which session and which two laps the
// last-lap analysis studies, the pinned lap count, the study's names and the loads behind them.
import { describe, expect, it } from "vitest";

import { deskLaps, deskNames, deskScreen, latestSession, loadDeskAnalysis, pinnedLaps } from "../../src/pages/engineer/desk/desk_laps";

const lap = (number: number, timeMs: number, extra: Record<string, unknown> = {}) => ({ lapId: `l${number}`, number, timeMs, valid: true, hasTrace: true, ...extra });

describe("the desk's session", () => {
  it.each<[unknown, string | null, string]>([
    [
      [
        { id: "a", laps: 3, startedMs: 10 },
        { id: "b", laps: 2, startedMs: 30 },
        { id: "c", laps: 0, startedMs: 50 },
      ],
      "b",
      "the latest start among sessions with laps",
    ],
    [
      [
        { id: "a", laps: 3 },
        { id: "b", laps: 1, startedMs: 5 },
      ],
      "b",
      "a row without a start is older than any start",
    ],
    [
      [
        { id: "", laps: 3, startedMs: 99 },
        { id: 7, laps: 3, startedMs: 99 },
        { id: "x", laps: "3", startedMs: 99 },
      ],
      null,
      "rows without a text id or a lap count are skipped",
    ],
    [{ items: [] }, null, "an answer of another shape"],
    [[], null, "no sessions"],
  ])("%j → %s (%s)", (answer, id, _why) => {
    expect(latestSession(answer)?.id ?? null).toBe(id);
  });

  it("keeps the driver's name trimmed, and an empty one for one's own session", () => {
    expect(latestSession([{ id: "a", laps: 1, startedMs: 1, driver: "  Ana " }])).toEqual({ id: "a", driver: "Ana" });
    expect(latestSession([{ id: "a", laps: 1, startedMs: 1, driver: null }])).toEqual({ id: "a", driver: "" });
  });
});

describe("the desk's two laps", () => {
  it.each<[unknown[], number | null, number | null, boolean, string]>([
    [[lap(1, 91_000), lap(2, 90_000), lap(3, 92_000)], 3, 2, false, "A is the last traced lap, B the fastest valid one"],
    [[lap(1, 91_000), lap(2, 92_000), lap(3, 90_000)], 3, null, true, "the last lap is the best: no B"],
    [[lap(1, 89_000, { valid: false }), lap(2, 91_000), lap(3, 92_000)], 3, 2, false, "an invalid faster lap is not B"],
    [[lap(1, 90_000), lap(2, 91_000), lap(3, 85_000, { hasTrace: false })], 2, 1, false, "a lap without a trace is neither A nor B"],
    [[lap(1, 90_000, { valid: false }), lap(2, 91_000, { valid: false })], 2, null, false, "no valid lap: A alone, not called the best"],
    [[lap(1, 0), lap(2, 91_000)], 2, null, true, "a lap without a time is never the fastest"],
    [[lap(1, 90_000, { hasTrace: false })], null, null, false, "no traced lap"],
    [[{ number: "2", hasTrace: true }, null, 5], null, null, false, "entries of the wrong shape"],
  ])("%#: %s", (answer, a, b, aIsBest, _why) => {
    const laps = deskLaps("s1", answer);
    expect(laps?.a.lap ?? null).toBe(a);
    expect(laps?.b?.lap ?? null).toBe(b);
    expect(laps?.aIsBest ?? false).toBe(aIsBest);
  });

  it("the picks carry the session, the lap id and the time", () => {
    expect(deskLaps("s1", [lap(4, 90_500)])?.a).toEqual({ sessionId: "s1", lapId: "l4", lap: 4, timeMs: 90_500 });
  });
});

describe("the pinned lap count", () => {
  it.each<[boolean, number, number, { count: number; newLaps: number }, string]>([
    [true, 7, 2, { count: 7, newLaps: 0 }, "following new laps: the live count"],
    [false, 8, 5, { count: 5, newLaps: 3 }, "switched off with three new laps: still the pinned lap, three new"],
    [false, 5, 5, { count: 5, newLaps: 0 }, "switched off, no lap since"],
    [false, 0, 5, { count: 5, newLaps: 0 }, "a reset session never gives a negative count"],
  ])("follow %s, live %d, pinned %d → %j (%s)", (follow, live, pinned, expected, _why) => {
    expect(pinnedLaps(follow, live, pinned)).toEqual(expected);
  });
});

describe("the study's names", () => {
  const texts = { you: "You", last: "last lap", best: "best", lapN: (n: number) => `Lap ${n}` };
  it("the driver's name, which lap and its number; the own session says You", () => {
    const laps = deskLaps("s", [lap(2, 90_000), lap(5, 91_000)]);
    if (!laps) throw new Error("no laps");
    expect(deskNames({ id: "s", driver: "Ana" }, laps, texts)).toEqual(["Ana · last lap (Lap 5)", "Ana · best (Lap 2)"]);
    expect(deskNames({ id: "s", driver: "" }, { ...laps, b: null }, texts)).toEqual(["You · last lap (Lap 5)", ""]);
  });
});

describe("the desk's loads", () => {
  function asker(answers: Record<string, unknown>) {
    const asked: [string, unknown][] = [];
    const ask = (method: string, params?: Record<string, unknown>) => {
      asked.push([method, params]);
      const answer = answers[method];
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    };
    return { ask, asked };
  }

  it("the latest session's laps and A's braking zones, numbered from 1", async () => {
    const { ask, asked } = asker({
      list_sessions: [
        { id: "old", laps: 4, startedMs: 1 },
        { id: "new", laps: 3, startedMs: 2 },
      ],
      list_laps: [lap(1, 90_000), lap(2, 91_000)],
      lap_analyses: [
        { lapId: "l1", braking: [{ startM: 100 }] },
        { lapId: "l2", braking: [{ startM: 120 }, { startM: "x" }, { startM: 900 }] },
      ],
    });
    const analysis = await loadDeskAnalysis(ask);
    expect(asked).toEqual([
      ["list_sessions", undefined],
      ["list_laps", { sessionId: "new" }],
      ["lap_analyses", { sessionId: "new" }],
    ]);
    if (analysis.state !== "ready") throw new Error(analysis.state);
    expect([analysis.laps.a.lap, analysis.laps.b?.lap]).toEqual([2, 1]);
    expect(analysis.zones).toEqual([
      { zone: 1, startM: 120 },
      { zone: 3, startM: 900 },
    ]);
  });

  it.each<[Record<string, unknown>, string, string]>([
    [{ list_sessions: new Error("connection lost") }, "none", "a failed list_sessions gives no session"],
    [{ list_sessions: [{ id: "s", laps: 2, startedMs: 1 }], list_laps: new Error("connection lost") }, "none", "a failed list_laps gives no session"],
    [{ list_sessions: [{ id: "s", laps: 2, startedMs: 1 }], list_laps: [lap(1, 90_000, { hasTrace: false })] }, "none", "no traced lap"],
    [{ list_sessions: [{ id: "s", laps: 2, startedMs: 1 }], list_laps: [lap(1, 90_000)], lap_analyses: new Error("x") }, "ready", "a failed lap_analyses only loses the zones"],
  ])("%#: %s", async (answers, state, _why) => {
    expect((await loadDeskAnalysis(asker(answers).ask)).state).toBe(state);
  });
});

describe("the desk's screen setting", () => {
  it.each<[unknown, number]>([
    [-1, -1],
    [0, 0],
    [3, 3],
    [4, -1],
    [1.5, -1],
    ["2", -1],
  ])("%j → %d", (value, screen) => {
    expect(deskScreen(value)).toBe(screen);
  });
});
