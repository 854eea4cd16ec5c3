// The engineer's timing tower: columns only when some car fills them, the gap, interval, lap
// time, tyre and pit texts, and the empty-tower text by game.
import { describe, expect, it } from "vitest";

import { towerColumns, towerEmptyText, towerRows } from "../../src/pages/engineer/tower";
import { type CarStanding, readStanding } from "../../src/widgets/standings";

const t = (key: string, values?: Record<string, string | number>) => (key === "tower.lapsDown" ? `+${values?.n} L` : values ? `${key}${JSON.stringify(values)}` : key);
const car = (fields: Record<string, unknown>): CarStanding => readStanding({ position: 1, name: "A", ...fields }) as CarStanding;

describe("the tower's columns", () => {
  it.each<[Record<string, unknown>[], string[], string]>([
    [[{}], ["pos", "driver", "last", "best", "pit"], "a bare field has the fixed columns only"],
    [[{}, { number: 7 }], ["pos", "number", "driver", "last", "best", "pit"], "# when some car has a number"],
    [[{ class: "GT3" }], ["pos", "driver", "class", "last", "best", "pit"], "class when some car has one"],
    [[{ laps: 4 }], ["pos", "driver", "laps", "last", "best", "pit"], "laps"],
    [[{ position: 2, lapsDown: 1 }], ["pos", "driver", "gap", "last", "best", "pit"], "gap from laps down alone"],
    [[{ intervalMs: 900, gapMs: 900 }], ["pos", "driver", "gap", "interval", "last", "best", "pit"], "gap and interval"],
    [[{ tyre: "S" }], ["pos", "driver", "last", "best", "tyre", "pit"], "tyre"],
    [[{ class: "  " }], ["pos", "driver", "last", "best", "pit"], "a blank class is none"],
  ])("%j → %j (%s)", (fields, columns) => {
    expect(towerColumns(fields.map(car))).toEqual(columns);
  });
});

describe("the tower's cells", () => {
  it.each<[Record<string, unknown>, string, string, string]>([
    [{ position: 3, lapsDown: 2, gapMs: 5000 }, "+2 L", "—", "laps down win over the gap"],
    [{ position: 2, gapMs: 1234, intervalMs: 1234 }, "+1.234", "+1.234", "three decimals below 60 s"],
    [{ position: 5, gapMs: 75_321, intervalMs: null }, "+75.3", "—", "one decimal from 60 s"],
    [{ position: 1, gapMs: 0, intervalMs: 0 }, "tower.leader", "", "the leader"],
    [{ position: 4 }, "—", "—", "no values"],
  ])("%j → gap %s, interval %s (%s)", (fields, gap, interval) => {
    const cars = [car(fields), car({ position: 9, gapMs: 1, intervalMs: 1 })];
    const row = towerRows(cars, towerColumns(cars), t)[0];
    expect([row?.cells.gap, row?.cells.interval]).toEqual([gap, interval]);
  });

  it("lap times, the field's best, class position, tyre age, pit and stops", () => {
    const cars = [
      car({ position: 1, team: "Red", class: "GT3", classPosition: 1, bestLapMs: 90_500, lastLapMs: 91_000, tyre: "M", tyreAgeLaps: 6, pitStops: 1 }),
      car({ position: 2, bestLapMs: 90_100, lastLapMs: null, inPit: true }),
      car({ position: 3, bestLapMs: 0, out: true, player: true }),
    ];
    const rows = towerRows(cars, towerColumns(cars), t);
    expect(rows.map((r) => [r.cells.last, r.cells.best, r.bestOfField, r.cells.pit])).toEqual([
      ["1:31.000", "1:30.500", false, 'tower.stops{"n":1}'],
      ["—", "1:30.100", true, "PIT"],
      ["—", "—", false, "tower.out"],
    ]);
    expect(rows[0]?.cells.class).toBe("GT3 P1");
    expect(rows[0]?.cells.tyre).toBe('M tower.tyreAge{"n":6}');
    expect(rows.map((r) => r.team)).toEqual(["Red", null, null]);
    expect([rows[2]?.player, rows[2]?.out]).toEqual([true, true]);
  });

  it("names and teams are set as text, a blank name is a dash", () => {
    const cars = [car({ name: "<b>x</b>", team: "<i>" }), car({ position: 2, name: "  " })];
    const rows = towerRows(cars, towerColumns(cars), t);
    expect(rows.map((r) => r.cells.driver)).toEqual(["<b>x</b>", "—"]);
  });

  it.each<[string | null, string]>([
    ["gt7", 'tower.notSent{"game":"GT7"}'],
    ["f1", "tower.waiting"],
    ["iracing", "tower.waiting"],
    [null, "tower.waiting"],
  ])("without standings on %s: %s", (game, text) => {
    expect(towerEmptyText(game, (id) => id.toUpperCase(), t)).toBe(text);
  });
});
