// Where a channel's value comes from.
import { family } from "../../table";

export default family("source", {
  DERIVED: "CALCULATED",
  "derived.help": "Calculated by the app from the game's telemetry.",
  DIRECT: "FROM GAME",
  "direct.help": "Read directly from the game's telemetry.",
  singleSource: "Single community source",
  "singleSource.help": "Only one community source confirms what this value means.",
  SYSTEM: "APP",
  "system.help": "The app's own state, such as the connection or the clock.",
  UNAVAILABLE: "UNAVAILABLE",
});
