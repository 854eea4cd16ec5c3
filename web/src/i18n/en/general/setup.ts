// Setups by lap.
import type { Table } from "../../table";

export default (): Table => ({
  "setup.byLap": "Setup by lap",
  "setup.byLapHint": "The setups you drove with, side by side. Highlighted values changed from the setup before.",
  "setup.changed": "Changed from the previous setup",
  "setup.laps": "laps",
  "setup.mean": "Average lap",
  "setup.n": "Setup {n}",
  "setup.sameSetup": "Every lap was driven with the same setup.",
});
