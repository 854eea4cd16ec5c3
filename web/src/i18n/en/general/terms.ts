// The terms of use.
import type { Table } from "../../table";

export default (): Table => ({
  "terms.accepted": "You have already accepted these terms.",
  "terms.meta": "Version {version} — {date}",
  "terms.open": "Read the terms of use",
  "terms.title": "Terms of use",
});
