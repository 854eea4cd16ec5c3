// Setups by lap.
import type { Table } from "../../table";

export default (): Table => ({
  "setup.byLap": "Setup by lap",
  "setup.byLapHint": "The setup items the game reported on each lap.",
  "setup.changed": "Changed from the previous setup",
  "setup.laps": "laps",
  "setup.mean": "Average lap",
  "setup.n": "Setup {n}",
  "setup.sameSetup": "Same setup on every lap.",
});
