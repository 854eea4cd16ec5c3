// Empty states.
import type { Table } from "../../table";

export default (): Table => ({
  "empty.connect": "Connect the game",
  "empty.toDashboard": "Open the dashboard",
});
