// The engineer's timing tower over the telemetry store's standings, redrawn on each standings
// event.
import { useEffect, useState } from "preact/hooks";

import { telemetry } from "../../host";
import { t } from "../../i18n";
import { gameById } from "../../registry";
import { rankedCars } from "../../widgets/standings";
import { type TowerColumn, towerColumns, towerEmptyText, towerRows } from "./tower";

const kHeads: Record<TowerColumn, string> = {
  pos: "tower.pos",
  number: "",
  driver: "tower.driver",
  class: "tower.class",
  laps: "tower.laps",
  gap: "tower.gap",
  interval: "tower.interval",
  last: "tower.last",
  best: "tower.best",
  tyre: "tower.tyre",
  pit: "tower.pit",
};

export function TimingTower() {
  const [standings, setStandings] = useState(() => telemetry.standings as readonly unknown[]);
  const [game, setGame] = useState(() => telemetry.status?.game ?? null);
  useEffect(() => {
    const stops = [telemetry.subscribe("standings", () => setStandings(telemetry.standings)), telemetry.subscribe("status", () => setGame(telemetry.status?.game ?? null))];
    return () => {
      for (const stop of stops) stop();
    };
  }, []);
  const cars = rankedCars(standings);
  const columns = towerColumns(cars);
  const rows = towerRows(cars, columns, t);
  return (
    <section class="card engineer-tower">
      <h2>{t("tower.title")}</h2>
      {cars.length === 0 ? (
        <p class="hint">{towerEmptyText(game, (id) => gameById(id)?.name ?? id, t)}</p>
      ) : (
        <table>
          <thead>
            <tr>
              {columns.map((column) => (
                <th key={column} data-col={column}>
                  {column === "number" ? "#" : t(kHeads[column])}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.key} data-player={row.player ? "1" : undefined} data-out={row.out ? "1" : undefined}>
                {columns.map((column) => (
                  <td key={column} data-col={column} data-best={column === "best" && row.bestOfField ? "1" : undefined}>
                    {row.cells[column]}
                    {column === "driver" && row.team !== null && <small class="tower-team">{row.team}</small>}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
