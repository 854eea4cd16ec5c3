// The connection status badge.
import type { Table } from "../../table";

export default (): Table => ({
  "status.demo": "DEMO DATA",
  "status.detecting": "Detecting game…",
  "status.live": "LIVE",
  "status.offline": "OFFLINE",
  "status.replay": "REPLAY",
  "status.stale": "NO NEW DATA",
  "status.waiting": "WAITING FOR {game}",
});
