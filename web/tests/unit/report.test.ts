import { describe, expect, it } from "vitest";

import { readSessionReport } from "../../src/report/answer";
import { coachingOpportunities, saveFailureKey, saveFailureKind, sectionTarget, showsBrakeEvidence } from "../../src/report/coaching";
import { reportFileName, reportText } from "../../src/report/export_text";
import { findingTexts, findingValueText } from "../../src/report/finding_text";
import { type BlockFormat, kmhText, pressureText, speedText, temperatureText } from "../../src/report/format";
import { groupFindings } from "../../src/report/groups";
import { defaultStudyLaps } from "../../src/report/study_laps";
import type { Finding, ReportZone, SessionReport } from "../../src/report/types";
import { translate } from "../../src/i18n";

const metric: BlockFormat = { lang: "en", units: { speed: "kmh", temperature: "c", pressure: "psi" }, fuelUnit: "L" };
const imperial: BlockFormat = { lang: "en", units: { speed: "mph", temperature: "f", pressure: "bar" }, fuelUnit: "kg" };
const portuguese: BlockFormat = { ...metric, lang: "pt-BR" };

const finding = (kind: string, zone: number | null, gainMs: number | null, values: Record<string, number> = {}): Finding => ({
  kind,
  zone,
  gainMs,
  values,
});

function zone(n: number, patch: Partial<ReportZone> = {}): ReportZone {
  return {
    zone: n,
    startM: n * 300,
    typical: { startM: n * 300 - 120, minKmh: 92.4, peakBrake: 88, fullThrottleM: n * 300 + 80 },
    best: { startM: n * 300 - 110, minKmh: 96, peakBrake: 95, fullThrottleM: n * 300 + 70 },
    brakePointSpreadM: 6,
    typicalLossMs: 180,
    bestLap: 2,
    bestLapId: "l12",
    bestStartFraction: n / 10,
    lockupLaps: 0,
    ...patch,
  };
}

function report(patch: Partial<SessionReport> = {}): SessionReport {
  return {
    bestLap: { lap: 2, lapId: "l12", timeMs: 101_874 },
    theoreticalBestMs: 101_200,
    averageMs: 102_600,
    consistencyMs: 640,
    validLaps: 4,
    lapsAnalysed: 5,
    notEnoughLaps: false,
    missing: [],
    findings: [],
    notes: [],
    zones: [zone(1), zone(2), zone(3), zone(4)],
    laps: [
      { lap: 1, lapId: "l11", timeMs: 104_100, valid: true, lossMs: 2_900 },
      { lap: 2, lapId: "l12", timeMs: 101_874, valid: true, lossMs: 0 },
      { lap: 3, lapId: "l13", timeMs: 102_500, valid: true, lossMs: 1_300 },
      { lap: 4, lapId: "l14", timeMs: 99_000, valid: false, lossMs: null },
      { lap: 5, lapId: "l15", timeMs: 103_000, valid: true, lossMs: null },
    ],
    ...patch,
  };
}

const zonesOf = (groups: { zone: number | null }[]) => groups.map((g) => g.zone);

describe("finding groups", () => {
  const cases: { why: string; findings: Finding[]; lap: (number | null)[]; gain: (number | null)[] }[] = [
    {
      why: "a zone-less 900 ms leads both orders; zones by number in lap order, by gain in gain order",
      findings: [finding("brakeLater", 3, 200), finding("carryMoreSpeed", 1, 500), finding("consistency", null, 900)],
      lap: [null, 1, 3],
      gain: [null, 1, 3],
    },
    {
      why: "a zone-less 100 ms goes after both zones by gain",
      findings: [finding("brakeLater", 3, 200), finding("carryMoreSpeed", 1, 500), finding("consistency", null, 100)],
      lap: [null, 1, 3],
      gain: [1, 3, null],
    },
    {
      why: "a later finding's larger gain raises its zone's group above another zone",
      findings: [finding("brakeLater", 2, 100), finding("lockups", 1, 300), finding("carryMoreSpeed", 2, 400)],
      lap: [1, 2],
      gain: [2, 1],
    },
    {
      why: "null gains count as 0 and ties keep the answer's order",
      findings: [finding("coasting", null, null), finding("limiter", null, 0), finding("sectionLoss", 5, null)],
      lap: [null, null, 5],
      gain: [null, null, 5],
    },
  ];
  it.each(cases)("$why", ({ findings, lap, gain }) => {
    expect(zonesOf(groupFindings(findings, "lap"))).toEqual(lap);
    expect(zonesOf(groupFindings(findings, "gain"))).toEqual(gain);
  });

  it("gives a zone's group the first gain, then the largest non-null gain", () => {
    const [first] = groupFindings([finding("brakeLater", 1, null), finding("lockups", 1, 250), finding("earlierThrottle", 1, null)], "lap");
    expect(first?.gainMs).toBe(250);
    expect(first?.items.map((f) => f.kind)).toEqual(["brakeLater", "lockups", "earlierThrottle"]);
    expect(groupFindings([finding("brakeLater", 1, null)], "lap")[0]?.gainMs).toBeNull();
  });
});

describe("finding texts", () => {
  const cases: { why: string; f: BlockFormat; finding: Finding; title: string }[] = [
    {
      why: "a negative front/rear difference names the rears, shown as its size",
      f: metric,
      finding: finding("tyreFrontRear", null, null, { diff: -3, front: 80, rear: 83 }),
      title: "Rear tyres 3 °C hotter than the fronts (average 83 °C vs 80 °C)",
    },
    {
      why: "a positive difference in Fahrenheit is 1.8 times its size",
      f: imperial,
      finding: finding("tyreFrontRear", null, null, { diff: 5, front: 90, rear: 85 }),
      title: "Front tyres 9 °F hotter than the rears (average 194 °F vs 185 °F)",
    },
    {
      why: "a zero left/right difference is the right side",
      f: metric,
      finding: finding("tyreLeftRight", null, null, { diff: 0, left: 80, right: 80 }),
      title: "Right tyres 0 °C hotter than the left (average 80 °C vs 80 °C)",
    },
    {
      why: "km/h keys of any case are speeds in the speed unit",
      f: imperial,
      finding: finding("carryMoreSpeed", 2, 300, { kmh: 8, typicalKmh: 92, bestKmh: 100 }),
      title: "Carry more speed — the minimum speed is 5 mph lower than in your best pass (57 mph vs 62 mph)",
    },
    {
      why: "a distance without decimals",
      f: metric,
      finding: finding("brakeLater", 1, 200, { m: 11.6 }),
      title: "Brake later — you usually start braking 12 m before your best pass",
    },
    {
      why: "percentages without decimals",
      f: metric,
      finding: finding("harderInitialBrake", 1, 100, { typicalPct: 81.4, bestPct: 95.5 }),
      title: "Press harder at the start — peak pressure 81 % vs 96 % in your best pass",
    },
    {
      why: "the peak times with two decimals",
      f: portuguese,
      finding: finding("fasterBrakeBuild", 1, 100, { typicalS: 0.456, bestS: 0.2 }),
      title: "Chegue ao pico mais rápido — 0,46 s contra 0,20 s na sua melhor passagem",
    },
    {
      why: "a lap time key and the gain in seconds",
      f: metric,
      finding: finding("theoreticalBest", null, 674, { theoreticalMs: 101_200 }),
      title: "Putting your best sections together, the lap is 0.67 s faster (1:41.200)",
    },
    {
      why: "wear values are percentages with one decimal",
      f: metric,
      finding: finding("tyreWear", null, null, { fl: 1.25, fr: 1.3, rl: 0.9, rr: 1 }),
      title: "Wear per lap: FL 1.3 % · FR 1.3 % · RL 0.9 % · RR 1.0 %",
    },
    {
      why: "fuel per lap with two decimals and the session's fuel unit",
      f: imperial,
      finding: finding("fuelPerLap", null, null, { perLap: 2.456 }),
      title: "Average fuel use: 2.46 kg per lap",
    },
    {
      why: "other per-lap values with one decimal",
      f: metric,
      finding: finding("wheelspin", null, null, { perLap: 1.25 }),
      title: "1.3 wheelspins per lap on corner exits",
    },
    {
      why: "a missing value reads as a dash, never as its placeholder",
      f: metric,
      finding: finding("lockups", 2, null, { laps: 2 }),
      title: "Wheel lockup in 2 of — laps",
    },
    {
      why: "a kind without a message is its own title",
      f: metric,
      finding: finding("somethingNew", null, null, { x: 1 }),
      title: "somethingNew",
    },
  ];
  it.each(cases)("$why", ({ f, finding: item, title }) => {
    expect(findingTexts(f, item).title).toBe(title);
  });

  it("takes how and setup texts from the variant, none for an unknown kind", () => {
    const rear = findingTexts(metric, finding("tyreFrontRear", null, null, { diff: -3 }));
    expect(rear.variant).toBe("tyreRearHotter");
    expect(rear.how).toBe(translate("en", "report.how.tyreRearHotter"));
    expect(rear.setup).toBe(translate("en", "report.setup.tyreRearHotter"));
    expect(findingTexts(metric, finding("tyreTemps", null, null)).how).toBe("");
    expect(findingTexts(metric, finding("somethingNew", null, null))).toMatchObject({ how: "", setup: "" });
  });

  it("formats non-finite values as a dash and other keys without decimals", () => {
    expect(findingValueText(metric, "trackLimits", "count", 2.6)).toBe("3");
    expect(findingValueText(metric, "brakeLater", "m", Number.NaN)).toBe("—");
  });
});

describe("block number formats", () => {
  it.each([
    ["speed in km/h", speedText(metric, 25), "90 km/h"],
    ["speed in mph", speedText(imperial, 25), "56 mph"],
    ["missing speed", speedText(metric, null), "—"],
    ["temperature in °F", temperatureText(imperial, 100), "212 °F"],
    ["pressure in psi, one decimal", pressureText(metric, 200), "29.0 psi"],
    ["pressure in bar, two decimals", pressureText(imperial, 200), "2.00 bar"],
    ["evidence speed at most one decimal", kmhText(metric, 92.44), "92.4 km/h"],
    ["evidence speed whole", kmhText(metric, 96), "96 km/h"],
    ["Portuguese decimal comma", pressureText({ ...portuguese, units: { ...portuguese.units, pressure: "bar" } }, 215), "2,15 bar"],
  ])("%s", (_why, text, expected) => {
    expect(text).toBe(expected);
  });
});

describe("guided coaching", () => {
  const fourZones = [finding("brakeLater", 4, 400), finding("carryMoreSpeed", 1, 100), finding("lockups", 3, 300), finding("earlierThrottle", 2, 200)];

  it("keeps the three largest gains, shown in zone order", () => {
    const ops = coachingOpportunities(report({ findings: fourZones }));
    expect(ops.map((o) => o.zone.zone)).toEqual([2, 3, 4]);
    expect(ops.map((o) => o.exercise)).toEqual(["earlierThrottle", "lockups", "brakeLater"]);
  });

  it("skips a zone without a best start fraction, which the detailed view still lists", () => {
    const r = report({ findings: fourZones, zones: [zone(1), zone(2), zone(3, { bestStartFraction: null }), zone(4)] });
    expect(coachingOpportunities(r).map((o) => o.zone.zone)).toEqual([1, 2, 4]);
    expect(zonesOf(groupFindings(r.findings, "lap"))).toEqual([1, 2, 3, 4]);
  });

  it("drops findings the missing channels block, and a group left with none", () => {
    const r = report({
      missing: ["brake"],
      findings: [finding("brakeLater", 1, 500), finding("brakeLater", 2, 400), finding("carryMoreSpeed", 2, 100), finding("consistency", null, 900)],
    });
    const ops = coachingOpportunities(r);
    expect(ops.map((o) => o.zone.zone)).toEqual([2]);
    expect(ops[0]?.items.map((f) => f.kind)).toEqual(["carryMoreSpeed"]);
    expect(ops[0]?.exercise).toBe("carryMoreSpeed");
    expect(showsBrakeEvidence(r.missing)).toBe(false);
    expect(showsBrakeEvidence(["throttle"])).toBe(true);
  });

  it.each([
    ["throttle blocks earlier throttle", ["throttle"], "earlierThrottle", 0],
    ["throttle blocks less coasting", ["throttle"], "lessCoasting", 0],
    ["lockup blocks lockups", ["lockup"], "lockups", 0],
    ["a note kind is never coached", [], "limiter", 0],
    ["steering blocks nothing", ["steering"], "inconsistentBrakePoint", 1],
  ])("%s", (_why, missing, kind, count) => {
    expect(coachingOpportunities(report({ missing, findings: [finding(kind, 1, 100)] }))).toHaveLength(count);
  });

  it("offers nothing without enough valid laps or for a zone the report lacks", () => {
    expect(coachingOpportunities(report({ notEnoughLaps: true, findings: fourZones }))).toEqual([]);
    expect(coachingOpportunities(report({ validLaps: 1, findings: fourZones }))).toEqual([]);
    expect(coachingOpportunities(report({ findings: [finding("brakeLater", 9, 100)] }))).toEqual([]);
  });

  it("opens a section on the zone's best lap by id, else by number, with the fraction clamped", () => {
    const r = report();
    expect(sectionTarget(r, zone(1, { bestStartFraction: 1.4 }))).toEqual({ lap: 2, lapId: "l12", timeMs: 101_874, fraction: 1 });
    expect(sectionTarget(r, zone(1, { bestLapId: null, bestLap: 3, bestStartFraction: -0.2 }))?.lap).toBe(3);
    expect(sectionTarget(r, zone(1, { bestLapId: "l99", bestLap: 42 }))).toBeNull();
  });

  it("tells the goal limit from any other save failure", () => {
    expect(translate("en", saveFailureKey(saveFailureKind("request failed: training goal limit reached (200)")))).toBe(
      "You have reached 200 exercises. Delete an old exercise before saving another.",
    );
    expect(translate("en", saveFailureKey(saveFailureKind("database is locked")))).toBe("Could not save. Your changes are still here; try again.");
  });
});

describe("study alongside", () => {
  it("starts with the typical lap as A and the best lap as B", () => {
    // Average 102.6 s: lap 3 (102.5) is nearest among the valid laps other than the best.
    expect(defaultStudyLaps(report())).toEqual({ a: 2, b: 1 });
  });

  it("falls back to the best lap, then the first entry", () => {
    const onlyBest = report({ laps: [{ lap: 2, lapId: "l12", timeMs: 101_874, valid: true, lossMs: 0 }] });
    expect(defaultStudyLaps(onlyBest)).toEqual({ a: 0, b: 0 });
    const noBest = report({ bestLap: null, laps: [{ lap: 7, lapId: null, timeMs: 90_000, valid: false, lossMs: null }] });
    expect(defaultStudyLaps(noBest)).toEqual({ a: 0, b: 0 });
    expect(defaultStudyLaps(report({ laps: [] }))).toBeNull();
  });

  it("matches the best lap by number and time when ids are absent", () => {
    const laps = [
      { lap: 1, lapId: null, timeMs: 103_000, valid: true, lossMs: null },
      { lap: 2, lapId: null, timeMs: 101_874.4, valid: true, lossMs: null },
    ];
    expect(defaultStudyLaps(report({ bestLap: { lap: 2, lapId: null, timeMs: 101_874 }, laps }))).toEqual({ a: 0, b: 1 });
  });
});

describe("report export", () => {
  const fixture = report({
    missing: ["tyreWear", "brakeTemperature"],
    findings: [
      finding("lockups", 3, 200, { laps: 2, of: 5 }),
      finding("brakeLater", 1, 500, { m: 12 }),
      finding("lockups", 1, 150, { laps: 1, of: 5 }),
      finding("theoreticalBest", null, 674, { theoreticalMs: 101_200 }),
    ],
    notes: [finding("fuelPerLap", null, null, { perLap: 2.456 }), finding("limiter", null, null, { pct: 12 })],
    zones: [zone(1), zone(3)],
  });

  it("writes the English file", () => {
    expect(reportText(metric, fixture, "Monza").split("\n")).toEqual([
      "Session report — Monza",
      "",
      "Best lap: 1:41.874 (lap 2)",
      "Ideal lap (your best sections): 1:41.200",
      "Consistency: ±0.64 s",
      "",
      "Where to gain time",
      "1. Putting your best sections together, the lap is 0.67 s faster (1:41.200) (≈ 0.67 s)",
      `   How: ${translate("en", "report.how.theoreticalBest")}`,
      "2. Braking 1 (300 m) (≈ 0.50 s)",
      "   • Brake later — you usually start braking 12 m before your best pass",
      `     How: ${translate("en", "report.how.brakeLater")}`,
      "   • Wheel lockup in 1 of 5 laps",
      `     How: ${translate("en", "report.how.lockups")}`,
      `     Setup: ${translate("en", "report.setup.lockups")}`,
      "3. Braking 3 (900 m) (≈ 0.20 s)",
      "   • Wheel lockup in 2 of 5 laps",
      `     How: ${translate("en", "report.how.lockups")}`,
      "",
      "Tyres, fuel and car",
      "• Average fuel use: 2.46 L per lap",
      `• 12 % of full-throttle time at the rev limiter — ${translate("en", "report.how.limiter")}`,
      `  Setup: ${translate("en", "report.setup.limiter")}`,
      "",
      "Braking zones",
      "Braking 1 (300 m): Braking point 180 m / 190 m · Minimum speed 92.4 km/h / 96 km/h · Usual loss 0.18 s",
      "Braking 3 (900 m): Braking point 780 m / 790 m · Minimum speed 92.4 km/h / 96 km/h · Usual loss 0.18 s",
      "",
      "This game does not send: tyre wear, brake temperature. That part of the analysis is not available.",
    ]);
  });

  it("writes the Portuguese file with its own texts and decimal comma", () => {
    const lines = reportText(portuguese, fixture, "Monza").split("\n");
    expect(lines[0]).toBe("Relatório da sessão — Monza");
    expect(lines[2]).toBe("Melhor volta: 1:41.874 (volta 2)");
    expect(lines[4]).toBe(`${translate("pt-BR", "report.consistency")}: ±0,64 s`);
    expect(lines).toContain("   • Travamento de rodas em 1 de 5 voltas");
    const list = `${translate("pt-BR", "report.missing.tyreWear")}, ${translate("pt-BR", "report.missing.brakeTemperature")}`;
    expect(lines.at(-1)).toBe(translate("pt-BR", "report.missingNote", { list }));
    // The lockups setup text once across both zones, as in English.
    expect(lines.filter((l) => l.includes(translate("pt-BR", "report.setup.lockups")))).toHaveLength(1);
  });

  it("leaves out what the report lacks", () => {
    const bare = report({ bestLap: null, theoreticalBestMs: null, consistencyMs: null, zones: [], laps: [] });
    expect(reportText(metric, bare, "Spa").split("\n")).toEqual(["Session report — Spa", "", "", "Where to gain time"]);
  });

  it("names the file after the session id's first eight characters", () => {
    expect(reportFileName("3f2a9c1e-77aa-4b1d")).toBe("relatorio-3f2a9c1e.txt");
    expect(reportFileName("../x/y")).toBe("relatorio-_x_y.txt");
  });
});

describe("report answer", () => {
  it("reads a malformed answer as an empty report", () => {
    for (const raw of [null, 7, "x", [], { findings: "no", zones: [null, { zone: "1" }], laps: [3] }]) {
      const r = readSessionReport(raw);
      expect(r).toMatchObject({ bestLap: null, findings: [], zones: [], laps: [], notEnoughLaps: false, validLaps: 0 });
    }
  });

  it("keeps numeric values only and a whole zone number", () => {
    const r = readSessionReport({
      findings: [{ kind: "brakeLater", zone: 1.5, gainMs: "9", values: { m: 12, s: "3", bad: Number.NaN } }, { zone: 2 }],
      bestLap: { lap: 2, timeMs: 100_000 },
    });
    expect(r.findings).toEqual([{ kind: "brakeLater", zone: null, gainMs: null, values: { m: 12 } }]);
    expect(r.bestLap).toEqual({ lap: 2, lapId: null, timeMs: 100_000 });
  });
});
