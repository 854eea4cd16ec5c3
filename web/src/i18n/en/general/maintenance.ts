// The maintenance notice.
import { family } from "../../table";

export default family("maintenance", {
  hint: "Wait for the operation to finish. Your windows will reload if data is restored.",
  title: "Updating local data",
});
