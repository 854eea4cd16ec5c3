// Replay controls.
import { family } from "../../table";

export default family("replay", {
  pause: "Pause",
  play: "Play",
  restart: "Restart",
  seek: "Position",
  speed: "Speed",
});
