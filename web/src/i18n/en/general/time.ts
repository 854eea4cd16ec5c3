// Relative times.
import type { Table } from "../../table";

export default (): Table => ({
  "time.justNow": "just now",
  "time.minutesAgo": "{n} min ago",
  "time.secondsAgo": "{n} seconds ago",
});
