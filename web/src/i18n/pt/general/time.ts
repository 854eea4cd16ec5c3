// Tempos relativos.
import type { Table } from "../../table";

export default (): Table => ({
  "time.justNow": "agora mesmo",
  "time.minutesAgo": "há {n} min",
  "time.secondsAgo": "há {n} segundos",
});
