// The connection status badge.
import { family } from "../../table";

export default family("status", {
  demo: "DEMO DATA",
  live: "LIVE",
  offline: "OFFLINE",
  replay: "REPLAY",
  stale: "NO NEW DATA",
  waiting: "WAITING FOR {game}",
});
