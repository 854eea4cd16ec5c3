// The lap player.
import type { Table } from "../../table";

export default (): Table => ({
  "player.keys": "Space · ← → · PgUp PgDn",
  "player.label": "Lap player",
  "player.nextCorner": "Next corner",
  "player.position": "Position in the lap",
  "player.prevCorner": "Previous corner",
  "player.stepBack": "Step back",
  "player.stepForward": "Step forward",
});
