// The support link.
import type { Table } from "../../table";

export default (): Table => ({
  "support.failed": "Could not open the support group.",
  "support.hint": "Opens the support and community group",
  "support.label": "Support",
  "support.soon": "The support group is coming soon.",
});
