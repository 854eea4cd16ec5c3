// Where a channel's value comes from.
import type { Table } from "../../table";

export default (): Table => ({
  "source.DERIVED": "CALCULATED",
  "source.derived.help": "Calculated by the app from the game's telemetry.",
  "source.DIRECT": "FROM GAME",
  "source.direct.help": "Read directly from the game's telemetry.",
  "source.singleSource": "Single community source",
  "source.singleSource.help": "Only one community source confirms what this value means.",
  "source.SYSTEM": "APP",
  "source.system.help": "The app's own state, such as the connection or the clock.",
  "source.UNAVAILABLE": "UNAVAILABLE",
});
