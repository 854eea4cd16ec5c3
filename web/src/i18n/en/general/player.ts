// The lap player.
import type { Table } from "../../table";

export default (): Table => ({
  "player.keys": "Space plays and pauses · ← → step · [ ] jump between corners",
  "player.label": "Lap player",
  "player.nextCorner": "Next corner",
  "player.position": "Position in the lap",
  "player.prevCorner": "Previous corner",
  "player.stepBack": "Step back",
  "player.stepForward": "Step forward",
});
