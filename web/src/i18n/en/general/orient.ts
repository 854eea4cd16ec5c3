// Screen orientation in the editor.
import type { Table } from "../../table";

export default (): Table => ({
  "orient.adjusted": "Adjusted",
  "orient.adjusted.help": "This orientation was arranged by hand.",
  "orient.auto": "Automatic",
  "orient.auto.help": "This orientation is arranged automatically from the other one.",
  "orient.label": "Orientation",
  "orient.landscape": "Landscape",
  "orient.portrait": "Portrait",
  "orient.reset": "Rearrange automatically",
});
