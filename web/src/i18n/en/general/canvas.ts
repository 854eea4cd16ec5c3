// The dashboard canvas.
import { family } from "../../table";

export default family("canvas", {
  custom: "Custom",
});
