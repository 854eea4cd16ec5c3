// Empty states.
import { family } from "../../table";

export default family("empty", {
  connect: "Connect the game",
  toDashboard: "Open the dashboard",
});
