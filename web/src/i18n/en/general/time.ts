// Relative times.
import { family } from "../../table";

export default family("time", {
  justNow: "just now",
  minutesAgo: "{n} min ago",
  secondsAgo: "{n} seconds ago",
});
