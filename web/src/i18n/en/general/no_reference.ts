// The hint when no reference lap is set.
import type { Table } from "../../table";

export default (): Table => ({
  "noReference": "No reference lap yet: complete a valid lap.",
});
