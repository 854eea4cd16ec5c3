// The support link.
import { family } from "../../table";

export default family("support", {
  failed: "Could not open the support group.",
  hint: "Opens the support and community group",
  label: "Support",
  soon: "The support group is coming soon.",
});
