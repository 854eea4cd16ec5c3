// A widget of a type this version does not know.
import type { Table } from "../../table";

export default (): Table => ({
  "unknownWidget": "Unknown widget ({type})",
});
