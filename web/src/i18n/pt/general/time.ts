// Tempos relativos.
import { family } from "../../table";

export default family("time", {
  justNow: "agora mesmo",
  minutesAgo: "há {n} min",
  secondsAgo: "há {n} segundos",
});
