// The timing tower.
import { family } from "../../table";

export default family("tower", {
  best: "Best",
  class: "Class",
  driver: "Driver",
  gap: "Gap",
  interval: "Interval",
  laps: "Laps",
  lapsDown: "+{n} L",
  last: "Last",
  leader: "Leader",
  notSent: "{game} does not send the standings.",
  out: "OUT",
  pit: "Pit",
  pos: "Pos.",
  stops: "{n} stop(s)",
  title: "Timing tower",
  tyre: "Tyre",
  tyreAge: "{n} laps",
  waiting: "Waiting for the standings…",
});
