// Setups by lap.
import { family } from "../../table";

export default family("setup", {
  byLap: "Setup by lap",
  byLapHint: "The setup items the game reported on each lap.",
  changed: "Changed from the previous setup",
  laps: "laps",
  mean: "Average lap",
  n: "Setup {n}",
  sameSetup: "Same setup on every lap.",
});
