// The welcome screen.
import type { Table } from "../../table";

export default (): Table => ({
  "welcome.connect": "Connect game",
  "welcome.engineer": "Join as engineer",
  "welcome.lead": "The crew is ready. Build your dashboard, connect your game and let's race.",
  "welcome.title": "Welcome to the grid!",
});
