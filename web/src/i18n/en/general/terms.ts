// The terms of use.
import { family } from "../../table";

export default family("terms", {
  accepted: "You have already accepted these terms.",
  meta: "Version {version} — {date}",
  open: "Read the terms of use",
});
