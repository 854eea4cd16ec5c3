// Screen orientation in the editor.
import { family } from "../../table";

export default family("orient", {
  adjusted: "Adjusted",
  "adjusted.help": "This orientation was arranged by hand.",
  auto: "Automatic",
  "auto.help": "This orientation is arranged automatically from the other one.",
  label: "Orientation",
  landscape: "Landscape",
  portrait: "Portrait",
  reset: "Rearrange automatically",
});
