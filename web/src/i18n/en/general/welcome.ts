// The welcome screen.
import { family } from "../../table";

export default family("welcome", {
  connect: "Connect game",
  engineer: "Join as engineer",
  lead: "The crew is ready. Build your dashboard, connect your game and let's race.",
  title: "Welcome to the grid!",
});
