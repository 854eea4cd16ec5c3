// The lap player.
import { family } from "../../table";

export default family("player", {
  keys: "Space plays and pauses · ← → step · [ ] jump between corners",
  label: "Lap player",
  nextCorner: "Next corner",
  position: "Position in the lap",
  prevCorner: "Previous corner",
  stepBack: "Step back",
  stepForward: "Step forward",
});
