// The engineer's timing tower as plain cells: which columns the field fills and each car's
// texts. Standings come from the driver's app while following and are set as text only.
import { lapTimeText } from "../../viewer/time_text";
import { type CarStanding, signedTime } from "../../widgets/standings";

export type TowerColumn = "pos" | "number" | "driver" | "class" | "laps" | "gap" | "interval" | "last" | "best" | "tyre" | "pit";

export interface TowerRow {
  key: string;
  player: boolean;
  out: boolean;
  bestOfField: boolean;
  cells: Partial<Record<TowerColumn, string>>;
  team: string | null; // shown small under the driver when some car has a team
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

// The games whose standings carry the field; the others send only the player.
const kFieldGames = new Set(["f1", "ams2", "lmu", "iracing"]);

export function towerEmptyText(game: string | null, gameName: (game: string) => string, t: Translate): string {
  return game !== null && game !== "" && !kFieldGames.has(game) ? t("tower.notSent", { game: gameName(game) }) : t("tower.waiting");
}

export function towerColumns(cars: readonly CarStanding[]): TowerColumn[] {
  const some = (has: (car: CarStanding) => boolean) => cars.some(has);
  const columns: TowerColumn[] = ["pos"];
  if (some((c) => c.number !== null && c.number !== "")) columns.push("number");
  columns.push("driver");
  if (some((c) => c.class !== null)) columns.push("class");
  if (some((c) => c.laps !== null)) columns.push("laps");
  if (some((c) => c.gapMs !== null || c.lapsDown > 0)) columns.push("gap");
  if (some((c) => c.intervalMs !== null)) columns.push("interval");
  columns.push("last", "best");
  if (some((c) => c.tyre !== null)) columns.push("tyre");
  columns.push("pit");
  return columns;
}

const time = (ms: number | null) => (ms === null || ms <= 0 ? "—" : lapTimeText(ms));

export function gapText(car: CarStanding, t: Translate): string {
  if (car.position === 1) return t("tower.leader");
  if (car.lapsDown > 0) return t("tower.lapsDown", { n: car.lapsDown });
  return car.gapMs === null ? "—" : signedTime(car.gapMs);
}

export function intervalText(car: CarStanding): string {
  if (car.position === 1) return "";
  return car.intervalMs === null ? "—" : signedTime(car.intervalMs);
}

export function towerRows(cars: readonly CarStanding[], columns: readonly TowerColumn[], t: Translate): TowerRow[] {
  let fieldBest = Number.POSITIVE_INFINITY;
  for (const car of cars) if (car.bestLapMs !== null && car.bestLapMs > 0 && car.bestLapMs < fieldBest) fieldBest = car.bestLapMs;
  const hasTeam = cars.some((c) => c.team !== null);
  const hasStops = cars.some((c) => c.pitStops !== null && c.pitStops > 0);
  const wanted = new Set(columns);
  return cars.map((car, index) => {
    const cells: Partial<Record<TowerColumn, string>> = {};
    cells.pos = String(car.position);
    if (wanted.has("number")) cells.number = car.number ?? "";
    cells.driver = car.name.trim() === "" ? "—" : car.name;
    if (wanted.has("class")) cells.class = car.class === null ? "" : car.classPosition !== null ? `${car.class} P${car.classPosition}` : car.class;
    if (wanted.has("laps")) cells.laps = car.laps === null ? "" : String(car.laps);
    if (wanted.has("gap")) cells.gap = gapText(car, t);
    if (wanted.has("interval")) cells.interval = intervalText(car);
    cells.last = time(car.lastLapMs);
    cells.best = time(car.bestLapMs);
    if (wanted.has("tyre")) cells.tyre = car.tyre === null ? "" : car.tyreAgeLaps !== null ? `${car.tyre} ${t("tower.tyreAge", { n: car.tyreAgeLaps })}` : car.tyre;
    const pit = car.out ? t("tower.out") : car.inPit ? "PIT" : "";
    const stops = hasStops && car.pitStops !== null && car.pitStops > 0 ? t("tower.stops", { n: car.pitStops }) : "";
    cells.pit = [pit, stops].filter((part) => part !== "").join(" ");
    return {
      key: `${car.position}-${index}`,
      player: car.player,
      out: car.out,
      bestOfField: car.bestLapMs !== null && car.bestLapMs > 0 && car.bestLapMs === fieldBest,
      cells,
      team: hasTeam ? car.team : null,
    };
  });
}
