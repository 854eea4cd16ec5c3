import { describe, expect, it, vi } from "vitest";

import { translate } from "../../src/i18n";
import { type CompareZone, readComparison, type ZoneSide } from "../../src/pages/analysis/compare_answer";
import { compareContext } from "../../src/pages/analysis/compare_context";
import { compareLength, compareSeek, compareX, difference, lengthWarning, wonZones, zoneShare } from "../../src/pages/analysis/compare_result";
import { lossReasons, reasonLines } from "../../src/pages/analysis/loss_reasons";
import { multilapSeek, cursorAt, replayEnd, replayStep, seekTime } from "../../src/pages/analysis/multilap_replay";
import { dayEndMs, dayStartMs, firstMeasured, readCornerProgress } from "../../src/pages/analysis/progress/answers";
import { autoPartner, shortDay } from "../../src/pages/analysis/rows";
import { readSessionRow, type SessionRow } from "../../src/pages/sessions/answers";
import { goalUpdate, readGoals } from "../../src/pages/analysis/training/goals";
import { studyNames } from "../../src/study/picks";
import { progressPoints, progressRange } from "../../src/pages/analysis/progress_chart";
import type { Units } from "../../src/viewer/units";

const kKmh: Units = { speed: "kmh", temperature: "c", pressure: "psi" };
const kMph: Units = { speed: "mph", temperature: "c", pressure: "psi" };

const side = (over: Partial<ZoneSide> = {}): ZoneSide => ({ startM: 100, peakBrake: 80, minKmh: 90, fullThrottleM: 200, coastS: 0.5, ...over });
const zone = (deltaMs: number, b: Partial<ZoneSide> = {}, n = 1, a: Partial<ZoneSide> = {}): CompareZone => ({
  zone: n,
  startM: 100 * n,
  deltaMs,
  sectionMs: [5_000, 5_000 - deltaMs],
  a: side(a),
  b: side(b),
});
const en = (key: string, values?: Record<string, string>) => translate("en", key, values);

describe("lossReasons", () => {
  // B faster (deltaMs > 0) unless the row says otherwise; each threshold just below and at it.
  const cases: { why: string; z: CompareZone; units?: Units; lines: string[] }[] = [
    { why: "braking 4.9 m later is no reason", z: zone(120, { startM: 104.9 }), lines: [en("compare.l.line")] },
    { why: "braking 5 m later", z: zone(120, { startM: 105 }), lines: ["B: brakes 5 m later"] },
    { why: "braking 6 m later", z: zone(120, { startM: 106 }), lines: ["B: brakes 6 m later"] },
    { why: "braking 5 m earlier", z: zone(120, { startM: 95 }), lines: ["B: brakes 5 m earlier and exits faster"] },
    { why: "A faster: A's side is the faster one", z: zone(-120, {}, 1, { startM: 107 }), lines: ["B: brakes 7 m later"] },
    { why: "1.9 km/h more speed is no reason", z: zone(120, { minKmh: 91.9 }), lines: [en("compare.l.line")] },
    { why: "2 km/h more speed", z: zone(120, { minKmh: 92 }), lines: ["B: carries 2 km/h more minimum speed"] },
    { why: "the speed in the speed unit", z: zone(120, { minKmh: 106.1 }), units: kMph, lines: ["B: carries 10 mph more minimum speed"] },
    { why: "7.9 brake points is no reason", z: zone(120, { peakBrake: 87.9 }), lines: [en("compare.l.line")] },
    { why: "8 brake points", z: zone(120, { peakBrake: 88 }), lines: ["B: hits the brake harder at the start (88 % vs 80 %)"] },
    { why: "7.9 m sooner on throttle is no reason", z: zone(120, { fullThrottleM: 192.1 }), lines: [en("compare.l.line")] },
    { why: "8 m sooner on throttle", z: zone(120, { fullThrottleM: 192 }), lines: ["B: is back to full throttle 8 m sooner"] },
    { why: "no throttle point on one side", z: zone(120, { fullThrottleM: null }), lines: [en("compare.l.line")] },
    { why: "0.14 s less coasting is no reason", z: zone(120, { coastS: 0.36 }), lines: [en("compare.l.line")] },
    { why: "0.15 s less coasting", z: zone(120, { coastS: 0.35 }), lines: ["B: spends 0.2 s less on neither pedal"] },
    {
      why: "every reason, in order",
      z: zone(120, { startM: 110, minKmh: 95, peakBrake: 95, fullThrottleM: 180, coastS: 0.2 }),
      lines: [
        "B: brakes 10 m later",
        "B: carries 5 km/h more minimum speed",
        "B: hits the brake harder at the start (95 % vs 80 %)",
        "B: is back to full throttle 20 m sooner",
        "B: spends 0.3 s less on neither pedal",
      ],
    },
  ];
  for (const c of cases) {
    it(c.why, () => {
      const fasterName = c.z.deltaMs > 0 ? "B" : "A";
      // The faster lap in the A-faster row is A, whose name here is "B" to keep the lines alike.
      const name = c.why.startsWith("A faster") ? "B" : fasterName;
      expect(reasonLines(lossReasons(c.z, "en", c.units ?? kKmh), name, en), c.why).toEqual(c.lines);
    });
  }
});

describe("compare result", () => {
  it("names two own sessions by their lap numbers", () => {
    const lap = (n: number) => en("report.lapOf", { n: String(n) });
    const pick = (sessionId: string, n: number) => ({ sessionId, lapId: null, lap: n, timeMs: 90_000 });
    const row = (id: string, driver: string | null) => ({ id, driver, carName: "Car", trackName: "Track" });
    expect(studyNames(pick("s1", 7), pick("s2", 9), [row("s1", null), row("s2", null)], "You", lap)).toEqual(["You · lap 7", "You · lap 9"]);
    expect(studyNames(pick("s1", 7), pick("s2", 9), [row("s1", null), row("s2", "Ana")], "You", lap)).toEqual(["You", "Ana"]);
  });

  it("reads under a millisecond as the same time and names B faster when A is slower", () => {
    expect(difference(90_000.4, 90_000)).toEqual({ ms: expect.closeTo(0.4, 6), faster: null });
    expect(difference(90_001.2, 90_000).faster).toBe(1);
    expect(difference(90_000, 90_001.2).faster).toBe(0);
  });

  it("lists the six largest notable zones in zone order, not a 49 ms zone", () => {
    const deltas = [60, -300, 55, 400, -70, 80, 90, -52, 49];
    const zones = deltas.map((d, i) => zone(d, {}, i + 1));
    expect(wonZones(zones).map((z) => z.zone)).toEqual([1, 2, 4, 5, 6, 7]);
    expect(wonZones(zones.slice(8))).toEqual([]);
    expect(zoneShare(zones[3] as CompareZone, zones)).toBeCloseTo((400 / 1156) * 100, 6);
  });

  it("warns above 3 % of length difference", () => {
    expect([lengthWarning(3), lengthWarning(-3.01), lengthWarning(null)]).toEqual([false, true, false]);
  });

  // Regression: a lap without distance data came back with length 0 or null, so every x was
  // infinite or NaN and the chart drew nothing.
  it("takes the largest distance of the points for a zero or missing length", () => {
    const cmp = readComparison({ lengthM: [0, 4000], points: [{ m: 0 }, { m: 3_900 }, { m: 1_000 }, { m: null }] });
    expect(compareLength(cmp.lengthM[0], cmp.points)).toBe(3_900);
    expect(compareLength(null, [])).toBe(1);
    expect(compareLength(Number.NaN, cmp.points)).toBe(3_900);
    expect(compareLength(4_200, cmp.points)).toBe(4_200);
    expect(Number.isFinite(compareX(3_900, compareLength(0, cmp.points)))).toBe(true);
    expect(compareSeek(450, 900)).toBeCloseTo(446 / 892, 9);
    expect([compareSeek(0, 900), compareSeek(900, 900), compareSeek(10, 0)]).toEqual([0, 1, null]);
  });
});

const ctx = (over: { session?: object; summary?: object; fuelUnit?: unknown; fuelAtFirstSample?: unknown } = {}) => ({
  session: { gameId: "gt7", carKey: "c1", carName: "Car", trackKey: "t1", trackName: "Track", sessionType: "race", contextOrigin: "telemetry", source: "live", ...over.session },
  summary: { valid: true, invalidReason: null, estimated: false, rewinds: 0, drift: false, offTrackEvents: 0, setup: [{ key: "arb.front", value: 3 }], ...over.summary },
  fuelUnit: "fuelUnit" in over ? over.fuelUnit : "L",
  fuelAtFirstSample: "fuelAtFirstSample" in over ? over.fuelAtFirstSample : { value: 10, atMs: 16 },
});
const rowOf = (a: unknown, b: unknown, id: string) => compareContext(a, b).rows.find((r) => r.id === id);

describe("the automatic partner", () => {
  const row = (id: string, startedMs: number, over: Record<string, unknown> = {}): SessionRow =>
    readSessionRow({ id, startedMs, laps: 5, gameId: "gt7", carKey: "car:1", trackKey: "track:1", driver: null, ...over }) as SessionRow;

  it("is the newest other session of the same car and track", () => {
    const rows = [row("a", 10), row("old", 5), row("new", 20), row("other car", 30, { carKey: "car:2" }), row("no laps", 40, { laps: 0 })];
    expect(autoPartner(rows, "a")?.id).toBe("new");
  });

  it("is none for a friend's session without an own one of the same car and track", () => {
    const rows = [row("friend", 10, { driver: "Ana", carKey: "car:9" }), row("mine", 20), row("unknown track", 30, { carKey: "car:9", trackKey: "unknown" })];
    expect(autoPartner(rows, "friend")).toBeNull();
    expect(autoPartner(rows, "gone")).toBeNull();
  });
});

describe("compareContext", () => {
  it("compares fuel rounded to tenths only at the same sample time", () => {
    const f = (value: number, atMs: number) => ctx({ fuelAtFirstSample: { value, atMs } });
    expect(rowOf(f(10.04, 16), f(10.01, 16), "fuel")?.status).toBe("same");
    expect(rowOf(f(10.04, 16), f(10.01, 516), "fuel")?.status).toBe("unknown");
    expect(rowOf(f(10.04, 16), f(10.2, 16), "fuel")?.status).toBe("different");
    expect(rowOf(f(10, 16), ctx({ fuelUnit: "kg" }), "fuel")?.status).toBe("unknown");
    expect(rowOf(f(-1, 16), f(-1, 16), "fuel")?.status).toBe("unknown");
  });

  it("compares setups by their keys, partial when the keys differ", () => {
    const s = (...items: [string, number][]) => ctx({ summary: { setup: items.map(([key, value]) => ({ key, value })) } });
    expect(rowOf(s(["a", 1], ["b", 2]), s(["a", 1]), "setup")).toEqual({ id: "setup", status: "unknown", partial: true });
    expect(rowOf(s(["a", 1], ["b", 2]), s(["a", 3]), "setup")).toEqual({ id: "setup", status: "different", partial: true });
    expect(rowOf(s(["a", 1]), s(["a", 1]), "setup")).toEqual({ id: "setup", status: "same", partial: false });
    expect(rowOf(s(["a", 1], ["a", 1]), s(["a", 1]), "setup")?.status).toBe("unknown");
    expect(compareContext(s(["b", 1], ["a", 1]), s(["a", 2], ["c", 1])).setupDifferences).toEqual(["a", "b", "c"]);
  });

  it("counts differences and unknown fields and lists cautions for A then B", () => {
    const a = ctx({ summary: { valid: false, rewinds: 2 }, session: { source: "demo" }, fuelAtFirstSample: { value: 10, atMs: 1_001 } });
    const b = ctx({ session: { carKey: "c2", source: "replay" }, summary: { drift: true, offTrackEvents: 1, estimated: true } });
    const out = compareContext(a, b);
    expect(out.cautions).toEqual([
      { side: 0, kind: "invalid" },
      { side: 0, kind: "rewind" },
      { side: 0, kind: "demo" },
      { side: 0, kind: "lateFuel" },
      { side: 1, kind: "estimated" },
      { side: 1, kind: "drift" },
      { side: 1, kind: "offTrack" },
      { side: 1, kind: "replay" },
    ]);
    // car and source differ; fuel (sample times) and the four unrecorded rows are unknown.
    expect(out.counts).toEqual({ different: 2, unknown: 5 });
    expect(compareContext(ctx({ fuelAtFirstSample: { value: 10, atMs: 1_000 } }), ctx()).cautions).toEqual([]);
  });

  it("treats blank, unknown and unlisted values as unknown", () => {
    expect(rowOf(ctx({ session: { trackKey: " " } }), ctx(), "track")?.status).toBe("unknown");
    expect(rowOf(ctx({ session: { gameId: "unknown" } }), ctx(), "game")?.status).toBe("unknown");
    expect(rowOf(ctx({ session: { source: "file" } }), ctx(), "source")?.status).toBe("unknown");
    expect(rowOf(ctx({ session: { contextOrigin: "manual" } }), ctx(), "contextOrigin")?.status).toBe("different");
    expect(compareContext(null, 7).rows.every((r) => r.status === "unknown")).toBe(true);
  });
});

describe("progress chart", () => {
  it("pads the range by a tenth of the spread, at least 1", () => {
    expect(progressRange([90_000, null, 90_500])).toEqual([89_950, 90_550]);
    expect(progressRange([70_000])).toEqual([69_999, 70_001]);
    expect(progressRange([0.4])).toEqual([0, 1.4]);
    expect(progressRange([null, Number.NaN])).toBeNull();
  });

  it("plots one value at x 16 and breaks the line at a missing value", () => {
    expect(progressPoints([{ id: "a", time: 5, value: null }])).toBeNull();
    const one = progressPoints([{ id: "a", time: 5, value: 80_000 }]);
    expect(one?.runs[0]?.[0]?.x).toBe(16);
    const three = progressPoints([
      { id: "a", time: 0, value: 1 },
      { id: "b", time: 50, value: null },
      { id: "c", time: 100, value: 3 },
    ]);
    expect(three?.runs.map((r) => r.map((p) => p.x))).toEqual([[16], [584]]);
  });
});

describe("multilap replay", () => {
  // Regression: a click sought round(share × (points − 1)), index −1 on an empty axis.
  it("seeks a click only on an axis of two points or more", () => {
    expect([multilapSeek(400, 800, 1), multilapSeek(400, 800, 0)]).toEqual([null, null]);
    expect(multilapSeek(400, 800, 2001)).toBe(Math.round((370 / 740) * 2000));
    expect([multilapSeek(0, 800, 11), multilapSeek(800, 800, 11)]).toEqual([0, 10]);
  });

  it("moves the clock by at most 250 ms a tick and puts the cursor on the last reached point", () => {
    const clock = [0, null, 100, 200, null];
    expect(replayEnd(clock)).toBe(200);
    expect(replayEnd([null])).toBe(0);
    expect(replayStep(0, 1_000, 2, 200)).toBe(200);
    expect(replayStep(0, 40, 1, 200)).toBe(40);
    expect([cursorAt(clock, 150), cursorAt(clock, 250), cursorAt([null, 5], 1)]).toEqual([2, 3, 0]);
    expect([seekTime(clock, 1), seekTime(clock, 4), seekTime([null, 5], 0), seekTime(clock, 99)]).toEqual([0, 200, 0, 200]);
  });
});

describe("training goals", () => {
  const [goal] = readGoals([
    { id: "g1", context: { gameId: "gt7" }, carName: "Car", trackName: "", zone: 3, exercise: "brakeLater", state: "planned", notes: "late" },
    { id: "" },
    7,
  ]);

  it("reads only goals with an id", () => {
    expect(goal).toEqual({ id: "g1", gameId: "gt7", carName: "Car", trackName: "", zone: 3, exercise: "brakeLater", state: "planned", notes: "late" });
    expect(readGoals({ goals: [] })).toEqual([]);
  });

  it("sends only the changed fields", () => {
    if (!goal) throw new Error("no goal");
    expect(goalUpdate(goal, "planned", "later still")).toEqual({ id: "g1", notes: "later still" });
    expect(goalUpdate(goal, "completed", "late")).toEqual({ id: "g1", state: "completed" });
    expect(goalUpdate(goal, "planned", "late")).toBeNull();
  });
});

describe("corner progress", () => {
  it("measures against the first session that has a value", () => {
    const data = readCornerProgress({
      corners: [{ zone: 1, positionM: 349, fromFraction: 0.1 }],
      reference: { sessionId: "s1", lapId: "l1", lap: 1, timeMs: 50_633, startedMs: 1 },
      sessions: [
        { sessionId: "s1", startedMs: 1, corners: [{ zone: 1, sectionMs: null }] },
        { sessionId: "s2", startedMs: 2, corners: [{ zone: 1, sectionMs: 6_550 }] },
        { sessionId: "s3", startedMs: 3, corners: [{ zone: 1, sectionMs: 6_400 }] },
      ],
    });
    const values = data.sessions.map((s) => s.corners.get(1)?.sectionMs ?? null);
    expect(firstMeasured(values)).toBe(6_550);
    expect(data.reference?.sessionId).toBe("s1");
  });

  it("bounds a filter day at local midnight and the last millisecond", () => {
    const start = dayStartMs("2026-03-05") as number;
    expect(new Date(start).getHours()).toBe(0);
    expect((dayEndMs("2026-03-05") as number) - start).toBe(86_400_000 - 1 + (new Date(start + 86_400_000).getTimezoneOffset() - new Date(start).getTimezoneOffset()) * 60_000);
    expect([dayStartMs(""), dayEndMs("5 March")]).toEqual([null, null]);
  });
});

describe("the lap picker's day", () => {
  it("reads in the runtime's locale even when the browser reports a language Intl refuses", () => {
    // Fault pinned: the desktop under LANG=C reports navigator.language "C"; taking it as a
    // locale tag threw a RangeError and the whole Analysis page showed its error screen.
    vi.stubGlobal("navigator", { language: "C" });
    try {
      expect(shortDay(Date.UTC(2026, 11, 17, 12))).toMatch(/17/);
      expect(shortDay(Number.NaN)).toBe("—");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
