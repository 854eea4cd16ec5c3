// Corner-by-corner progress on the analysis page.
import { family } from "../../table";

export default family("cornerProgress", {
  brakePointM: "Braking point (m)",
  corner: "Corner",
  delta: "Change",
  distanceMismatch: "The lap lengths differ too much to compare corners.",
  empty: "No corner measurements yet for this car and track.",
  error: "Could not load the corner progress.",
  gaps: "Difference between your first and latest sessions, corner by corner.",
  limited: "Only the most recent sessions are shown.",
  loading: "Loading corner progress…",
  method: "Each corner is measured on your valid laps and compared with the reference lap.",
  minSpeedKmh: "Minimum speed (km/h)",
  noMeasurements: "No measurements",
  noTrend: "No clear trend",
  openReference: "Open reference lap",
  reference: "Reference",
  retry: "Try again",
  sectionMs: "Section time",
  sections: "Sections run from one braking zone to the next.",
  table: "Corners",
  title: "Corner progress",
});
