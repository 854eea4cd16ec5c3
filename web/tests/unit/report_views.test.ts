// The session analysis block's views and the expanded row's panels, their pure parts: the lap
// chart's drawing, losses per lap, stints texts, named references' rules and the race history.
import { describe, expect, it } from "vitest";

import type { LapView } from "../../src/pages/sessions/answers";
import {
  eventCount,
  isCompletedVisit,
  pairPitVisits,
  type RaceEvent,
  readRaceHistory,
  sortedStandings,
  standingDetail,
  stationaryMs,
} from "../../src/pages/sessions/panels/race_history";
import { canApply, eligibleLaps, isKnownContext, readReferences, selectedLap, validName } from "../../src/pages/sessions/panels/references";
import { readLapAnalyses } from "../../src/report/lap_analysis";
import { bestLapPick } from "../../src/report/best_lap";
import { chartLength, lapChart } from "../../src/report/lap_chart";
import { lossBarWidth } from "../../src/report/view/findings_view";
import { readStintsView } from "../../src/stints/answer";
import { boundaryText, paceText, stintFigures, stintHeading } from "../../src/stints/texts";

describe("the lap chart", () => {
  const trace = {
    t: [0, 1, 2],
    channels: { "lap.distance": [0, 500, 1000], "vehicle.speed": [50, 100, 80], "inputs.throttle": [100, 0, 150], "inputs.brake": [0, 100, -5] },
  };
  const zone = {
    startM: 500,
    endM: 500.01,
    entrySpeed: null,
    minSpeed: null,
    peakBrake: null,
    timeToPeakS: null,
    durationS: null,
    trailS: null,
    coastS: null,
    fullThrottleM: null,
    gearEntry: null,
    gearMin: null,
    lockup: false,
    abs: false,
  };

  it("maps distance over the lap length onto x 4–896 and each channel onto its band, clamping past the top", () => {
    const chart = lapChart(trace, 1000, [zone]);
    // Speed: 0..105 between y 124 and 4; throttle 136–172; brake 178–214.
    expect(chart?.speed).toBe("4,66.9 450,9.7 896,32.6");
    expect(chart?.throttle).toBe("4,136 450,172 896,136");
    expect(chart?.brake).toBe("4,214 450,178 896,214");
    // A zone narrower than one unit is drawn one unit wide.
    expect(chart?.zones).toEqual([{ x: 450, width: 1 }]);
  });

  it("falls back to the largest distance (at least 1) without a lap length", () => {
    expect(chartLength(null, [0, 20, 10])).toBe(20);
    expect(chartLength(0, [0, 0.5])).toBe(1);
    expect(chartLength(3125.5, [0, 20])).toBe(3125.5);
    expect(lapChart({ channels: { "lap.distance": [0] } }, 100, [])).toBeNull();
    expect(lapChart("nope", 100, [])).toBeNull();
  });

  it("reads lap analyses leniently", () => {
    const [lap] = readLapAnalyses([{ lap: 3, lapId: "x", timeMs: "fast", braking: [{ startM: 10, lockup: 1 }], wheels: [{}, {}], channels: ["a", "b"] }, 7]);
    expect(lap).toMatchObject({ lap: 3, lapId: "x", timeMs: 0, wheels: null, channels: 2 });
    expect(lap?.braking[0]).toMatchObject({ startM: 10, endM: null, lockup: false });
    expect(readLapAnalyses({})).toEqual([]);
  });
});

describe("time lost per lap", () => {
  it.each([
    [500, 500, 100],
    [250, 500, 50],
    [0, 500, 2],
    // The largest loss counts as at least 1 ms.
    [0.5, 0.5, 50],
  ])("a loss of %s ms against %s ms is %s %% wide", (loss, largest, width) => {
    expect(lossBarWidth(loss, largest)).toBeCloseTo(width);
  });
});

describe("the stints view", () => {
  const answer = readStintsView({
    fuelUnit: "",
    stints: [
      { boundary: "gap", laps: [], eligibleLaps: 0, pitKnownLaps: 0 },
      {
        boundary: "pit",
        laps: [1, 2, 3, 4, 5].map((n) => ({ lapId: `l${n}`, number: n, timeMs: 90_000 + n, excluded: n === 1 ? "outLap" : null, inPit: n === 5 ? null : false })),
        eligibleLaps: 4,
        pitKnownLaps: 3,
        consistencyMs: 326.6,
        fuelUsed: 10,
        fuelLaps: 4,
        bestLapMs: 90_002,
        averageMs: null,
      },
    ],
  });

  it('heads a stint without laps with "—" for both ends', () => {
    expect(stintHeading("en", answer.stints[0] as never, 0)).toBe("Stint 1 · laps —–—");
    expect(stintHeading("en", answer.stints[1] as never, 1)).toBe("Stint 2 · laps 1–5");
  });

  it("shows the figures, the fuel with an unknown unit and the pit-lane coverage of 3 of 5 laps", () => {
    const figures = stintFigures("en", answer.stints[1] as never, answer.fuelUnit);
    expect(figures).toEqual({
      eligible: "4/5 laps used for pace",
      best: "1:30.002",
      average: "—",
      consistency: "0.33 s",
      fuel: "10.00 (unit unknown)",
      fuelCoverage: "Measured fuel for 4/5 laps; missing values are excluded.",
      pitCoverage: "Pit-lane data for 3/5 laps. Boundaries may be incomplete.",
    });
    expect(stintFigures("pt-BR", answer.stints[1] as never, "L").consistency).toBe("0,33 s");
    expect(stintFigures("en", answer.stints[0] as never, "L").pitCoverage).toBe("Pit-lane data available for all saved laps in this sequence.");
  });

  it("names the boundary and each lap's place in the pace", () => {
    expect(boundaryText("en", "gap")).toBe("Gap or restart in lap numbering");
    expect(boundaryText("en", "pit")).toBe("After observed pit-lane passage");
    const laps = answer.stints[1]?.laps ?? [];
    expect(paceText("en", laps[0] as never)).toBe("First lap after pit passage");
    expect(paceText("en", laps[1] as never)).toBe("Included");
    expect(paceText("en", laps[4] as never)).toBe("Included · Pit-lane status unknown");
  });
});

const lapView = (patch: Partial<LapView>): LapView => ({
  lapId: "a",
  number: 1,
  timeMs: 90_000,
  valid: true,
  invalidReason: null,
  drift: false,
  rewinds: 0,
  estimated: false,
  fuelUsed: null,
  avgSpeed: null,
  hasSamples: true,
  hasTrace: true,
  setup: [],
  ...patch,
});

describe("named references", () => {
  it.each([
    [{ gameId: "gt7", carKey: "gt7:car:210", trackKey: "gt7:track:7" }, true, "digits name a car and a track"],
    [{ gameId: "gt7", carKey: "gt7:car:Unknown", trackKey: "gt7:track:7" }, false, "Unknown in any case"],
    [{ gameId: "gt7", carKey: "gt7:car:UNKNOWN CAR", trackKey: "gt7:track:7" }, false, '"unknown car"'],
    [{ gameId: "gt7", carKey: "gt7:car:210", trackKey: "gt7:track:unknown track" }, false, '"unknown track"'],
    [{ gameId: "gt7", carKey: "gt7:car:unknown track", trackKey: "gt7:track:7" }, true, "the other kind's unknown is a name"],
    [{ gameId: "gt7", carKey: "gt7:car:   ", trackKey: "gt7:track:7" }, false, "a blank rest"],
    [{ gameId: "gt7", carKey: "gt7:car:a\u0085b", trackKey: "gt7:track:7" }, false, "a C1 control character"],
    [{ gameId: "gt7", carKey: "acc:car:210", trackKey: "gt7:track:7" }, false, "another game's prefix"],
    [{ gameId: "nope", carKey: "nope:car:1", trackKey: "nope:track:1" }, false, "a game the registry lacks"],
  ])("%o known: %s (%s)", (row, known) => {
    expect(isKnownContext(row)).toBe(known);
  });

  it("accepts 1 to 120 code points once trimmed and refuses any control character as typed", () => {
    expect(validName("😀".repeat(120))).toBe(true);
    expect(validName("😀".repeat(121))).toBe(false);
    expect(validName("Race pace\n")).toBe(false);
    expect(validName("  Race pace  ")).toBe(true);
    expect(validName("   ")).toBe(false);
  });

  it("offers official valid laps with samples, each lap id once, and falls back to the first", () => {
    const laps = [
      lapView({ lapId: "a", number: 1 }),
      lapView({ lapId: "a", number: 2 }),
      lapView({ lapId: "b", number: 3, estimated: true }),
      lapView({ lapId: "c", number: 4, invalidReason: "offTrack" }),
      lapView({ lapId: "d", number: 5, hasSamples: false }),
      lapView({ lapId: "e", number: 6 }),
      lapView({ lapId: "", number: 7 }),
    ];
    const eligible = eligibleLaps(laps);
    expect(eligible.map((lap) => lap.number)).toEqual([1, 6]);
    expect(selectedLap(eligible, "e")).toBe("e");
    expect(selectedLap(eligible, "b")).toBe("a");
    expect(selectedLap([], "a")).toBeNull();
  });

  it("keeps only the references of the row's game, car and track, and applies only to the live context", () => {
    const row = { gameId: "gt7", carKey: "gt7:car:1", trackKey: "gt7:track:2" };
    const list = readReferences([{ id: "r1", name: "A", ...row }, { id: "r2", ...row, trackKey: "gt7:track:3" }, { name: "no id", ...row }, null], row);
    expect(list.map((r) => r.id)).toEqual(["r1"]);
    expect(canApply(row, null)).toBe(false);
    expect(canApply(row, { ...row })).toBe(true);
    expect(canApply(row, { ...row, carKey: "gt7:car:9" })).toBe(false);
  });
});

const event = (id: string, kind: string, patch: Partial<RaceEvent> = {}): RaceEvent => ({
  id,
  kind,
  atMs: 1000,
  lap: null,
  position: null,
  complete: false,
  durationMs: null,
  stationaryMs: null,
  ...patch,
});

describe("race history", () => {
  it("pairs entry, entry, exit into one open visit and one complete visit", () => {
    const visits = pairPitVisits([event("1", "pitEntry"), event("2", "lapCompleted"), event("3", "pitEntry"), event("4", "pitExit", { complete: true, durationMs: 24_000 })]);
    expect(visits.map((v) => [v.entry?.id ?? null, v.end?.id ?? null])).toEqual([
      ["1", null],
      ["3", "4"],
    ]);
    expect(visits.map(isCompletedVisit)).toEqual([false, true]);
  });

  it("gives an exit without entry a visit of its own and marks an interruption", () => {
    const visits = pairPitVisits([
      event("1", "pitExit", { complete: true, durationMs: 1 }),
      event("2", "pitEntry"),
      event("3", "pitInterrupted", { stationaryMs: -4 }),
      event("4", "pitEntry"),
    ]);
    expect(visits.map((v) => [v.entry?.id ?? null, v.end?.id ?? null, v.interrupted])).toEqual([
      [null, "1", false],
      ["2", "3", true],
      ["4", null, false],
    ]);
    // An interrupted visit is never completed; a negative stationary time reads as none.
    expect(isCompletedVisit(visits[1] as never)).toBe(false);
    expect(stationaryMs(visits[1] as never)).toBeNull();
  });

  it("shows the partial count line for 700 stored events of which 500 were loaded", () => {
    const events = Array.from({ length: 500 }, (_, i) => ({ id: `e${i}`, kind: "lapCompleted", atMs: i }));
    expect(eventCount(readRaceHistory({ events, totalEvents: 700 }))).toEqual({ key: "eventCountPartial", shown: 500, total: 700 });
    expect(eventCount(readRaceHistory({ events: events.slice(0, 3), totalEvents: 2.7 }))).toEqual({ key: "eventCountAll", count: 3 });
    expect(readRaceHistory({ totalEvents: -5 }).totalEvents).toBe(0);
  });

  it("sorts the standings by position and joins team, class and number", () => {
    const history = readRaceHistory({
      observation: {
        provenance: "normalizedTelemetry",
        standings: [
          { position: 2, name: "B", team: "", class: "GR3", number: 7 },
          { position: 1, name: "<b>A</b>", team: "Red" },
          { position: null, name: "C" },
        ],
      },
    });
    const sorted = sortedStandings(history.observation?.standings ?? []);
    expect(sorted.map((s) => s.name)).toEqual(["<b>A</b>", "B", "C"]);
    expect(sorted.map(standingDetail)).toEqual(["Red", "GR3 · #7", ""]);
  });
});

describe("the best lap of a session", () => {
  it("is the fastest valid lap with a trace, labelled; a session without one has none", () => {
    const laps = [
      { lapId: "a", number: 1, timeMs: 91_000, valid: true, hasTrace: true },
      { lapId: "b", number: 2, timeMs: 89_000, valid: false, hasTrace: true },
      { lapId: "c", number: 3, timeMs: 89_500, valid: true, hasTrace: false },
      { lapId: "", number: 4, timeMs: 90_100, valid: true, hasTrace: true },
      { lapId: "e", number: 5, timeMs: 0, valid: true, hasTrace: true },
    ];
    expect(bestLapPick("s1", "Monza · 3 Jan", laps)).toEqual({ sessionId: "s1", lapId: null, lap: 4, timeMs: 90_100, label: "Monza · 3 Jan" });
    expect(bestLapPick("s1", "x", laps.slice(1, 3))).toBeNull();
    expect(bestLapPick("s1", "x", { laps })).toBeNull();
  });
});
