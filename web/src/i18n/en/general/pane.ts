// Pane windows.
import { family } from "../../table";

export default family("pane", {
  detach: "Open this page in its own window",
});
