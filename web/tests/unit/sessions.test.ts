import { afterAll, describe, expect, it } from "vitest";

import { type LapView, readLaps, readSessionPage, type SessionRow } from "../../src/pages/sessions/answers";
import { vehicleChoices, trackChoices } from "../../src/pages/sessions/choices";
import { compareSides, sameKnownContext } from "../../src/pages/sessions/compare";
import { activeFilterCount, changeFilters, defaultFilters, type FilterState, queryFilters } from "../../src/pages/sessions/filters";
import { durationText, pageFigures, storageSizeText } from "../../src/pages/sessions/format";
import { bestLapIndex, bestLapMs, deltaText, fuelText, isReferenceLap, reasonText, speedText } from "../../src/pages/sessions/laps";
import { initialForm, metadataPatch } from "../../src/pages/sessions/metadata";
import { lapRanges, setupGroups, setupLetter } from "../../src/pages/sessions/setup_groups";
import { safeFileText, shareDriverName, shareFileName } from "../../src/pages/sessions/share";

// The days of the filters are local days: every table of them runs in a zone west of UTC and
// in one east of it (Node reads a new TZ at once).
const kZones = [
  { zone: "America/Sao_Paulo", offsetHours: -3 },
  { zone: "Asia/Tokyo", offsetHours: 9 },
];
const savedZone = process.env.TZ;
afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

function row(patch: Partial<SessionRow> = {}): SessionRow {
  return {
    id: "s1",
    title: "",
    notes: "",
    startedMs: Date.UTC(2026, 11, 17, 12, 0),
    endedMs: null,
    status: "closed",
    gameId: "gt7",
    carKey: "gt7:car:210",
    carName: "R34",
    trackKey: "gt7:track:a",
    trackName: "Suzuka",
    category: "",
    sessionType: "practice",
    driver: null,
    laps: 3,
    bestLapMs: 90_000,
    recordingPath: null,
    recordingBytes: null,
    favorite: false,
    excludedFromStats: false,
    fuelUnit: "L",
    ...patch,
  };
}

function lap(patch: Partial<LapView> = {}): LapView {
  return {
    lapId: "l1",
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
  };
}

describe.each(kZones)("the filters' days in $zone", ({ zone, offsetHours }) => {
  const inZone = <T>(run: () => T): T => {
    process.env.TZ = zone;
    return run();
  };

  it.each([
    { state: { to: "2026-12-17" }, fromMs: undefined, toMs: Date.UTC(2026, 11, 17, 23, 59, 59, 999) - offsetHours * 3_600_000, why: "only `to`: its last millisecond, no fromMs" },
    { state: { from: "2026-12-17" }, fromMs: Date.UTC(2026, 11, 17) - offsetHours * 3_600_000, toMs: undefined, why: "only `from`: local midnight" },
    {
      state: { from: "2026-02-28", to: "2026-03-01" },
      fromMs: Date.UTC(2026, 1, 28) - offsetHours * 3_600_000,
      toMs: Date.UTC(2026, 2, 1, 23, 59, 59, 999) - offsetHours * 3_600_000,
      why: "a range over the end of February",
    },
    { state: { to: "2026-02-30" }, fromMs: undefined, toMs: undefined, why: "no such day: nothing sent" },
  ])("$why", ({ state, fromMs, toMs }) => {
    const filters = inZone(() => queryFilters({ ...defaultFilters(), ...state }));
    expect(filters.fromMs).toBe(fromMs);
    expect(filters.toMs).toBe(toMs);
    expect("fromMs" in filters).toBe(fromMs !== undefined);
  });

  it("names the share file by the UTC day of the start, not the local one", () => {
    inZone(() => {
      // 00:30 local east of UTC is still the day before in UTC; 23:30 local west of it is the next.
      const justAfterMidnight = new Date(2026, 11, 17, 0, 30).getTime();
      const lateEvening = new Date(2026, 11, 17, 23, 30).getTime();
      const early = shareFileName(row({ startedMs: justAfterMidnight }), "Ana");
      const late = shareFileName(row({ startedMs: lateEvening }), "Ana");
      expect(early).toBe(`Ana - Suzuka - ${offsetHours > 0 ? "2026-12-16" : "2026-12-17"}.gt7session`);
      expect(late).toBe(`Ana - Suzuka - ${offsetHours > 0 ? "2026-12-17" : "2026-12-18"}.gt7session`);
    });
  });
});

describe("the filters' query", () => {
  it("omits empty choices and sends the search as typed with origin and favourites", () => {
    expect(queryFilters(defaultFilters())).toEqual({ search: "", origin: "all", favoritesOnly: false });
    expect(queryFilters({ ...defaultFilters(), search: "  R34 ", gameId: "gt7", sessionType: "race", origin: "own" })).toEqual({
      search: "  R34 ",
      gameId: "gt7",
      sessionType: "race",
      origin: "own",
      favoritesOnly: false,
    });
  });

  it.each<{ state: Partial<FilterState>; count: number }>([
    { state: {}, count: 0 },
    { state: { search: "x" }, count: 0 },
    { state: { gameId: "gt7", carKey: "c", trackKey: "t" }, count: 3 },
    { state: { sessionType: "race", from: "2026-01-01", to: "2026-01-02" }, count: 3 },
    { state: { origin: "imported", favoritesOnly: true }, count: 2 },
    { state: { origin: "all", favoritesOnly: false, gameId: "f1" }, count: 1 },
  ])("counts $count active filters in $state", ({ state, count }) => {
    expect(activeFilterCount({ ...defaultFilters(), ...state })).toBe(count);
  });

  it.each<{ patch: Partial<FilterState>; expected: Partial<FilterState>; why: string }>([
    { patch: { gameId: "f1" }, expected: { gameId: "f1", carKey: "", trackKey: "" }, why: "a game clears car and track" },
    { patch: { carKey: "gt7:car:2" }, expected: { carKey: "gt7:car:2", trackKey: "" }, why: "a car clears the track" },
    { patch: { from: "2026-12-20" }, expected: { from: "2026-12-01" }, why: "from after to is refused" },
    { patch: { to: "2026-11-30" }, expected: { to: "2026-12-10" }, why: "to before from is refused" },
    { patch: { search: "x".repeat(300) }, expected: { search: "x".repeat(256) }, why: "the search is cut to 256 characters" },
  ])("$why", ({ patch, expected }) => {
    const start: FilterState = { ...defaultFilters(), gameId: "gt7", carKey: "gt7:car:1", trackKey: "gt7:track:1", from: "2026-12-01", to: "2026-12-10" };
    expect(changeFilters(start, patch)).toMatchObject(expected);
  });
});

describe("the library's figures", () => {
  it.each([
    { endedMs: 59_500, text: "1 min" },
    { endedMs: 29_000, text: "0 min" },
    { endedMs: 3_600_000, text: "60 min" },
    { endedMs: null, text: "—" },
  ])("a session ending after $endedMs ms lasts $text", ({ endedMs, text }) => {
    expect(durationText({ startedMs: 1_000_000, endedMs: endedMs === null ? null : 1_000_000 + endedMs })).toBe(text);
  });

  it.each([
    [0, "0 KB"],
    [499, "0 KB"],
    [500, "1 KB"],
    [1_000_000, "1000 KB"],
    [1_000_001, "1.0 MB"],
    [1_474_729, "1.5 MB"],
    [1_000_000_000, "1000.0 MB"],
    [1_000_000_001, "1.00 GB"],
    [2_345_678_901, "2.35 GB"],
    [Number.NaN, "0 KB"],
    [null, "0 KB"],
  ])("%s bytes read %s", (bytes, text) => {
    expect(storageSizeText(bytes)).toBe(text);
  });

  it.each([
    { offset: 0, total: 0, loading: false, expected: { count: 0, page: 1, pages: 1, previousEnabled: false, nextEnabled: false } },
    { offset: 0, total: 50, loading: false, expected: { count: 50, page: 1, pages: 1, previousEnabled: false, nextEnabled: false } },
    { offset: 0, total: 51, loading: false, expected: { count: 51, page: 1, pages: 2, previousEnabled: false, nextEnabled: true } },
    { offset: 50, total: 51, loading: false, expected: { count: 51, page: 2, pages: 2, previousEnabled: true, nextEnabled: false } },
    { offset: 50, total: 10_000, loading: true, expected: { count: 10_000, page: 2, pages: 200, previousEnabled: false, nextEnabled: false } },
  ])("offset $offset of $total (loading $loading)", ({ offset, total, loading, expected }) => {
    expect(pageFigures(offset, total, loading)).toEqual(expected);
  });

  it("reads a page of outside rows without throwing and keeps the total at least the rows", () => {
    const page = readSessionPage({ items: [{ id: "a", laps: "3", driver: 7, endedMs: Number.NaN }, null, { id: "" }, { title: "no id" }], total: -5 });
    expect(page.items.map((item) => [item.id, item.laps, item.driver, item.endedMs])).toEqual([["a", 0, null, null]]);
    expect(page.total).toBe(1);
    expect(readSessionPage("nope")).toEqual({ items: [], total: 0 });
  });
});

describe("the lap table", () => {
  it("has no best when every lap is invalid: every Δ is a dash", () => {
    const laps = [lap({ valid: false, timeMs: 80_000 }), lap({ number: 2, valid: false, timeMs: 81_000 })];
    expect(bestLapMs(laps)).toBeNull();
    expect(laps.map((each) => deltaText(each, null, false))).toEqual(["—", "—"]);
    expect(bestLapIndex(laps)).toBe(-1);
  });

  // Regression: a valid lap of 0 ms (or NaN, from an imported file) was taken as the best, and
  // every other lap's Δ read as its whole time.
  it.each([0, Number.NaN, -5, Number.POSITIVE_INFINITY])("a valid lap of %s ms is not the best", (bad) => {
    const laps = [lap({ number: 1, timeMs: bad }), lap({ number: 2, timeMs: 91_500 }), lap({ number: 3, timeMs: 90_250 })];
    const best = bestLapMs(laps);
    expect(best).toBe(90_250);
    expect(bestLapIndex(laps)).toBe(2);
    expect(laps.map((each, at) => deltaText(each, best, at === 2))).toEqual([Number.isFinite(bad) ? `−${((90_250 - bad) / 1000).toFixed(3)}` : "—", "+1.250", "—"]);
  });

  it("highlights only the first of two laps with the best time; the second reads ±0.000", () => {
    const laps = [lap({ timeMs: 91_000 }), lap({ number: 2, timeMs: 90_000 }), lap({ number: 3, timeMs: 90_000 })];
    expect(bestLapIndex(laps)).toBe(1);
    expect(laps.map((each, at) => deltaText(each, 90_000, at === 1))).toEqual(["+1.000", "—", "±0.000"]);
  });

  it.each([
    { patch: { drift: true, invalidReason: "off track" }, text: { key: "lap.reason.drift" } },
    { patch: { invalidReason: "partial lap" }, text: { key: "lap.reason.partial" } },
    { patch: { invalidReason: "invalidated by the game" }, text: { key: "lap.reason.game" } },
    { patch: { invalidReason: "cut corner" }, text: { text: "cut corner" } },
    { patch: { invalidReason: "" }, text: { text: "—" } },
    { patch: { invalidReason: null }, text: { text: "—" } },
  ])("an invalid reason $patch.invalidReason reads $text", ({ patch, text }) => {
    expect(reasonText({ drift: false, ...patch })).toEqual(text);
  });

  it.each([
    { reference: { lapId: "l7", lap: 9, timeMs: 1 }, lapPatch: { lapId: "l7" }, is: true, why: "same lap id, whatever the number" },
    { reference: { lapId: "l8", lap: 1, timeMs: 90_000 }, lapPatch: { lapId: "l7" }, is: false, why: "another lap id" },
    { reference: { lapId: null, lap: 1, timeMs: 90_000.49 }, lapPatch: {}, is: true, why: "no id: same number, 0.49 ms apart" },
    { reference: { lapId: null, lap: 1, timeMs: 90_000.5 }, lapPatch: {}, is: false, why: "no id: 0.5 ms apart is another lap" },
    { reference: { lapId: null, lap: 2, timeMs: 90_000 }, lapPatch: {}, is: false, why: "no id: another number" },
  ])("REF: $why", ({ reference, lapPatch, is }) => {
    expect(isReferenceLap(lap(lapPatch), reference)).toBe(is);
  });

  it("writes fuel with the trimmed unit and the speed in the chosen unit", () => {
    expect(fuelText(2.5235, " L ")).toBe("2.52 L");
    expect(fuelText(null, "L")).toBe("—");
    expect(speedText(61.75, { speed: "kmh" })).toBe("222 km/h");
    expect(speedText(61.75, { speed: "mph" })).toBe("138 mph");
    expect(speedText(61.75, { speed: "ms" })).toBe("62 m/s");
  });
});

const setupA = [
  { key: "camber", value: 1.5 },
  { key: "toe", value: 0.1 },
];
const setupB = [
  { key: "camber", value: 2 },
  { key: "toe", value: 0.1 },
  { key: "wing", value: 300 },
];

describe("setup by lap", () => {
  it("forms two groups from setups A, B, A; the third lap joins A and B's changes are against A", () => {
    const groups = setupGroups([
      lap({ number: 1, setup: setupA, timeMs: 92_000 }),
      lap({ number: 2, setup: setupB, timeMs: 91_000 }),
      lap({ number: 3, setup: setupA, timeMs: 90_000 }),
    ]);
    expect(groups).toHaveLength(2);
    expect(groups.map((group) => group.laps.map((each) => each.number))).toEqual([[1, 3], [2]]);
    expect([...(groups[0]?.changed ?? [])]).toEqual([]);
    expect([...(groups[1]?.changed ?? [])]).toEqual(["camber", "wing"]);
    expect(groups.map((group) => [group.best, group.mean])).toEqual([
      [90_000, 91_000],
      [91_000, 91_000],
    ]);
  });

  it("counts only valid laps with a positive time in best and mean, and skips laps without a setup", () => {
    const groups = setupGroups([lap({ setup: setupA, timeMs: 0 }), lap({ number: 2, setup: setupA, valid: false, timeMs: 1 }), lap({ number: 3 })]);
    expect(groups).toHaveLength(1);
    expect(groups[0]?.laps).toHaveLength(2);
    expect([groups[0]?.best, groups[0]?.mean]).toEqual([null, null]);
  });

  it.each([
    [[1, 2, 3, 5, 6], "1–3, 5–6"],
    [[1], "1"],
    [[1, 3, 5], "1, 3, 5"],
    [[3, 2, 1], "3, 2, 1"],
    [[1, 2, 2, 3], "1–2, 2–3"],
    [[], ""],
  ])("laps %j read %s", (numbers, text) => {
    expect(lapRanges(numbers)).toBe(text);
  });

  it("names the groups A to Z, then from A again", () => {
    expect([0, 1, 25, 26].map(setupLetter)).toEqual(["A", "B", "Z", "A"]);
  });
});

describe("sharing", () => {
  it.each([
    { driver: "../x", fileDriver: ".._x" },
    { driver: 'a<b>c:d"e|f?g*h\\i/j', fileDriver: "a_b_c_d_e_f_g_h_i_j" },
    { driver: "tab\there\u0085", fileDriver: "tab_here_" },
    { driver: "  Ana  ", fileDriver: "Ana" },
  ])("a driver $driver is written $fileDriver", ({ driver, fileDriver }) => {
    expect(shareFileName(row({ driver, startedMs: Date.UTC(2026, 0, 2, 3) }), "Me")).toBe(`${fileDriver} - Suzuka - 2026-01-02.gt7session`);
  });

  it("uses the own driver name for an own session, cuts the name to 120 characters and keeps the extension", () => {
    expect(shareFileName(row({ startedMs: Number.NaN }), "Me")).toBe("Me - Suzuka - .gt7session");
    const long = shareFileName(row({ trackName: "é".repeat(300) }), "Me");
    expect([...long]).toHaveLength(120);
    expect(long.endsWith(".gt7session")).toBe(true);
    expect(safeFileText("ok name")).toBe("ok name");
  });

  it.each([
    { following: false, followed: "Bia", own: "  Ana ", name: "Ana" },
    { following: true, followed: " Bia ", own: "Ana", name: "Bia" },
    { following: false, followed: "Bia", own: "   ", name: "Driver" },
  ])("the driver name while following $following is $name", ({ following, followed, own, name }) => {
    expect(shareDriverName(following, followed, own, "Driver")).toBe(name);
  });
});

describe("the compare entry", () => {
  const own = row({ id: "own" });
  const friend = row({ id: "friend", driver: "Bia" });
  const otherTrack = row({ id: "other", trackKey: "gt7:track:b" });
  const noLaps = row({ id: "empty", laps: 0 });
  const unknown = row({ id: "unknown", carKey: "" });

  it.each([
    { subject: own, page: [friend, own], sides: { a: "own", b: null }, why: "an own session is side A alone" },
    { subject: friend, page: [otherTrack, noLaps, friend, own], sides: { a: "own", b: "friend" }, why: "a friend's session takes the first own one of the same context" },
    { subject: friend, page: [otherTrack, friend], sides: { a: null, b: "friend" }, why: "no own session of the context: side A stays empty" },
    { subject: row({ id: "f2", driver: "Bia", carKey: "" }), page: [unknown], sides: { a: null, b: "f2" }, why: "an unknown context matches nothing" },
  ])("$why", ({ subject, page, sides }) => {
    const chosen = compareSides(subject, page);
    expect(chosen.a?.sessionId ?? null).toBe(sides.a);
    expect(chosen.b?.sessionId ?? null).toBe(sides.b);
    for (const side of [chosen.a, chosen.b]) if (side) expect(side).toMatchObject({ lap: -1, timeMs: 0 });
  });

  it("needs game, car and track set and equal", () => {
    expect(sameKnownContext(own, row())).toBe(true);
    expect(sameKnownContext(own, otherTrack)).toBe(false);
    expect(sameKnownContext(unknown, unknown)).toBe(false);
  });
});

describe("the metadata patch", () => {
  const subject = row({ title: "Old", gameId: "gt7", carName: "R34", trackName: "Suzuka", sessionType: "" });

  it.each([
    { form: {}, patch: { title: "Old", notes: "", excludedFromStats: false }, why: "nothing changed: the three fields only" },
    {
      form: { associated: "s9", carName: "Other", gameId: "f1" },
      patch: { title: "Old", notes: "", excludedFromStats: false, contextSessionId: "s9" },
      why: "an associated row replaces game, car and track",
    },
    {
      form: { gameId: "f1", carName: "SF-25", trackName: "Monza" },
      patch: { title: "Old", notes: "", excludedFromStats: false, gameId: "f1", carName: "SF-25", trackName: "Monza" },
      why: "a changed game, car and track",
    },
    { form: { gameId: "" }, patch: { title: "Old", notes: "", excludedFromStats: false }, why: "no game chosen sends none" },
    {
      form: { sessionType: "race" as const, associated: "s9" },
      patch: { title: "Old", notes: "", excludedFromStats: false, contextSessionId: "s9", sessionType: "race" },
      why: "a type change with an associated row",
    },
    { form: { sessionType: "unknown" as const }, patch: { title: "Old", notes: "", excludedFromStats: false }, why: "an absent type counts as unknown" },
  ])("$why", ({ form, patch }) => {
    expect(metadataPatch(subject, { ...initialForm(subject), ...form })).toEqual(patch);
  });
});

describe("the filter choices", () => {
  const catalog = [
    { id: "1", gameId: "gt7", carKey: "gt7:car:1", carName: "Old name", trackKey: "gt7:track:a", trackName: "A" },
    { id: "2", gameId: "f1", carKey: "f1:car:1", carName: "F1 car", trackKey: "f1:track:m", trackName: "Monza" },
    { id: "3", gameId: "gt7", carKey: "gt7:car:2", carName: "Two", trackKey: "gt7:track:b", trackName: "B" },
    { id: "4", gameId: "gt7", carKey: "gt7:car:1", carName: "New name", trackKey: "gt7:track:b", trackName: "B" },
  ];

  it("offers each car once in order of first appearance with its last name, and the tracks of game and car", () => {
    expect(vehicleChoices(catalog, "gt7")).toEqual([
      { key: "gt7:car:1", label: "New name" },
      { key: "gt7:car:2", label: "Two" },
    ]);
    expect(vehicleChoices(catalog, "").map((choice) => choice.key)).toEqual(["gt7:car:1", "f1:car:1", "gt7:car:2"]);
    expect(trackChoices(catalog, "gt7", "gt7:car:1").map((choice) => choice.key)).toEqual(["gt7:track:a", "gt7:track:b"]);
    expect(trackChoices(catalog, "gt7", "gt7:car:2").map((choice) => choice.key)).toEqual(["gt7:track:b"]);
  });
});

describe("outside lap lists", () => {
  it("read with every odd field as empty", () => {
    const laps = readLaps([{ lapId: 5, number: "2", timeMs: "90", valid: "yes", setup: [{ key: "a", value: Number.NaN }, { value: 1 }, "x"] }, 7, null]);
    expect(laps).toHaveLength(1);
    expect(laps[0]).toMatchObject({ lapId: "", number: 0, valid: false, setup: [{ key: "a", value: null }] });
    expect(Number.isNaN(laps[0]?.timeMs)).toBe(true);
  });
});
