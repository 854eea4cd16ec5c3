// Replay controls.
import type { Table } from "../../table";

export default (): Table => ({
  "replay.pause": "Pause",
  "replay.play": "Play",
  "replay.restart": "Restart",
  "replay.seek": "Position",
  "replay.speed": "Speed",
});
