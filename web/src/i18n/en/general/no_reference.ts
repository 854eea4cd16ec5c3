// The hint when no reference lap is set.
import { family } from "../../table";

export default family("noReference", {
  "": "No reference lap yet: complete a valid lap.",
});
