// Saving files.
import type { Table } from "../../table";

export default (): Table => ({
  "files.savedToFiles": "Saved to your Files app: {name}",
});
