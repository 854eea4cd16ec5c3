// The Online page's rules: offers by role and state, page limits, score and period texts, the
// avatar's initials and the error messages.
import { afterEach, describe, expect, it } from "vitest";

import {
  bannerKey,
  contextsFor,
  creatableScopes,
  defaultPeriod,
  initials,
  inviteSubmittable,
  libraryKey,
  localInputMs,
  mayGiveFeedback,
  mayRemoveFeedback,
  mayRemoveSession,
  nextDisabled,
  portalUrl,
  type Source,
  scoreText,
  sourcesFor,
  uploadEligible,
} from "../../src/pages/online/rules";

const closed = { source: "live", status: "closed", endedMs: 1_700_000_000_000, laps: 5 };

describe("upload eligibility", () => {
  it.each([
    { row: closed, offered: true, why: "a closed own live session with laps" },
    { row: { ...closed, status: "open", endedMs: undefined }, offered: false, why: "still open" },
    { row: { source: "live", status: "open", laps: 5 }, offered: false, why: "the outside check's open row" },
    { row: { ...closed, driver: "Ana" }, offered: false, why: "imported: another driver's copy" },
    { row: { ...closed, driver: null }, offered: true, why: "a null driver is no driver" },
    { row: { ...closed, source: "import" }, offered: false, why: "not recorded live" },
    { row: { ...closed, laps: 0 }, offered: false, why: "no laps" },
    { row: { ...closed, endedMs: null }, offered: false, why: "no end time" },
    { row: { ...closed, laps: "5" }, offered: false, why: "laps of another type" },
    { row: { ...closed, laps: 5e-324 }, offered: false, why: "a fraction of a lap: the row reader reads it as 0 laps (found by the property test)" },
    { row: null, offered: false, why: "no row" },
  ])("$why", ({ row, offered }) => {
    expect(uploadEligible(row)).toBe(offered);
  });
});

describe("roles", () => {
  it.each([
    { role: "owner", form: true, removesOthers: true, removesOwn: true, removesSession: true },
    { role: "coach", form: true, removesOthers: false, removesOwn: true, removesSession: false },
    { role: "driver", form: false, removesOthers: false, removesOwn: false, removesSession: false },
  ] as const)("$role", ({ role, form, removesOthers, removesOwn, removesSession }) => {
    expect(mayGiveFeedback(role)).toBe(form);
    expect(mayRemoveFeedback(role, 7, 8)).toBe(removesOthers);
    expect(mayRemoveFeedback(role, 7, 7)).toBe(removesOwn);
    expect(mayRemoveSession(role, 7, 8)).toBe(removesSession);
    expect(mayRemoveSession(role, 7, 7)).toBe(true); // the session's own driver
  });
});

describe("limits", () => {
  it.each([
    { code: "a".repeat(63), ok: false },
    { code: "a".repeat(64), ok: true },
    { code: "a".repeat(65), ok: false },
  ])("an invitation code of $code.length characters", ({ code, ok }) => {
    expect(inviteSubmittable(code)).toBe(ok);
  });

  it.each([
    { offset: 0, total: 0, disabled: true },
    { offset: 0, total: 50, disabled: true, why: "the page reaches the total" },
    { offset: 0, total: 51, disabled: false },
    { offset: 50, total: 100, disabled: true },
    { offset: 50, total: 101, disabled: false },
  ])("Next at offset $offset of $total", ({ offset, total, disabled }) => {
    expect(nextDisabled(offset, total)).toBe(disabled);
  });
});

describe("scores", () => {
  it.each([
    { value: 92_045, metric: "bestLap", text: "1:32.045" },
    { value: 9_500, metric: "bestLap", text: "0:09.500" },
    { value: 60_000, metric: "bestLap", text: "1:00.000" },
    { value: 3_599_999, metric: "bestLap", text: "59:59.999" },
    { value: Number.NaN, metric: "bestLap", text: "—" },
    { value: -1, metric: "bestLap", text: "—" },
    { value: 12.3456, metric: "consistency", text: "12.346%" },
    { value: 0, metric: "consistency", text: "0.000%" },
    { value: Number.POSITIVE_INFINITY, metric: "consistency", text: "—" },
  ] as const)("$value as $metric", ({ value, metric, text }) => {
    expect(scoreText(value, metric)).toBe(text);
  });
});

describe("initials", () => {
  it.each([
    { name: "Apex Motor Sport", username: "apex", text: "AM" },
    { name: "", username: "blue", text: "B" },
    { name: "", username: "", text: "?" },
    { name: "  ana  ", username: "x", text: "A" },
    { name: "émile zola", username: "", text: "ÉZ" },
  ])("$name / $username", ({ name, username, text }) => {
    expect(initials(name, username)).toBe(text);
  });
});

describe("default period", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    { zone: "UTC", now: Date.UTC(2026, 11, 28, 10, 30), start: "2026-12-27T10:30", end: "2027-01-04T10:30" },
    { zone: "America/Sao_Paulo", now: Date.UTC(2026, 11, 28, 1, 5), start: "2026-12-26T22:05", end: "2027-01-03T22:05" },
  ])("yesterday to a week ahead in $zone", ({ zone: name, now, start, end }) => {
    process.env.TZ = name;
    expect(defaultPeriod(now)).toEqual({ start, end });
    expect(localInputMs(start)).toBe(now - 86_400_000);
  });

  it("refuses a text that is no local date and time", () => {
    expect(localInputMs("2026-12-27")).toBeNull();
  });
});

describe("challenge sources and scopes", () => {
  const source = (id: number, teamId: number | null, extra: Partial<Source> = {}): Source => ({
    id,
    teamId,
    gameId: "gt7",
    carKey: "car",
    trackKey: "track",
    trackName: "T",
    carName: "C",
    startedMs: 0,
    ...extra,
  });
  const sources = [source(1, 10), source(2, 20), source(3, null), source(4, 10, { carKey: "" }), source(5, 10, { trackKey: "other" })];
  const board = { gameId: "gt7", carKey: "car", trackKey: "track", teamId: 10 };

  it("a team challenge is entered only with that team's usable sources of its context", () => {
    expect(sourcesFor(sources, { ...board, scope: "team" }).map((s) => s.id)).toEqual([1]);
    expect(sourcesFor(sources, { ...board, scope: "global" }).map((s) => s.id)).toEqual([1, 2, 3]);
  });

  it("a team scope's contexts are the selected team's usable sources", () => {
    expect(contextsFor(sources, "team", 10).map((s) => s.id)).toEqual([1, 5]);
    expect(contextsFor(sources, "global", 10).map((s) => s.id)).toEqual([1, 2, 3, 5]);
  });

  it.each([
    { teamId: 10, role: "driver", scopes: ["global"], why: "a driver member creates only global challenges" },
    { teamId: 10, role: "coach", scopes: ["global", "team"] },
    { teamId: 10, role: "owner", scopes: ["global", "team"] },
    { teamId: null, role: null, scopes: ["global"], why: "no team selected" },
  ] as const)("$role of team $teamId", ({ teamId, role, scopes }) => {
    expect(creatableScopes(teamId, role)).toEqual(scopes);
  });
});

describe("messages", () => {
  it.each([
    ["invalidCredentials", "online.error.credentials"],
    ["unauthorized", "online.error.unauthorized"],
    ["invalidInvite", "online.error.invite"],
    ["alreadyMember", "online.error.invite"],
    ["quota", "online.error.quota"],
    ["rateLimited", "online.error.rate"],
    ["busy", "online.error.rate"],
    ["logoutUnavailable", "online.error.logout"],
    ["unavailable", "online.error"],
  ])("banner %s", (code, key) => {
    expect(bannerKey(code)).toBe(key);
  });

  it.each([
    ["invalidSession", "online.invalidSession"],
    ["tooLarge", "online.invalidSession"],
    ["invalidLap", "online.invalidSession"],
    ["sessionChanged", "online.sessionChanged"],
    ["quota", "online.error.quota"],
    ["forbidden", "online.error"],
  ])("library %s", (code, key) => {
    expect(libraryKey(code)).toBe(key);
  });

  it.each([
    { host: "varnell.example", lang: "en", url: "https://varnell.example/en/dashboard" },
    { host: "https://varnell.example/some/path", lang: "pt-BR", url: "https://varnell.example/pt/painel" },
    { host: "", lang: "en", url: null },
    { host: "javascript:alert(1)", lang: "en", url: null },
  ])("portal of $host in $lang", ({ host, lang, url }) => {
    expect(portalUrl(host, lang)).toBe(url);
  });
});
