// The timing tower.
import type { Table } from "../../table";

export default (): Table => ({
  "tower.best": "Best",
  "tower.class": "Class",
  "tower.driver": "Driver",
  "tower.gap": "Gap",
  "tower.interval": "Interval",
  "tower.laps": "Laps",
  "tower.lapsDown": "+{n} L",
  "tower.last": "Last",
  "tower.leader": "Leader",
  "tower.notSent": "{game} does not send the standings.",
  "tower.out": "OUT",
  "tower.pit": "Pit",
  "tower.pos": "Pos.",
  "tower.stops": "{n} stop(s)",
  "tower.title": "Timing tower",
  "tower.tyre": "Tyre",
  "tower.tyreAge": "{n} laps",
  "tower.waiting": "Waiting for the standings…",
});
