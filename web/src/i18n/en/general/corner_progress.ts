// Corner-by-corner progress on the analysis page.
import type { Table } from "../../table";

export default (): Table => ({
  "cornerProgress.brakePointM": "Braking point (m)",
  "cornerProgress.corner": "Corner",
  "cornerProgress.delta": "Change",
  "cornerProgress.distanceMismatch": "The lap lengths differ too much to compare corners.",
  "cornerProgress.empty": "No corner measurements yet for this car and track.",
  "cornerProgress.error": "Could not load the corner progress.",
  "cornerProgress.gaps": "Difference between your first and latest sessions, corner by corner.",
  "cornerProgress.limited": "Only the most recent sessions are shown.",
  "cornerProgress.loading": "Loading corner progress…",
  "cornerProgress.method": "Each corner is measured on your valid laps and compared with the reference lap.",
  "cornerProgress.minSpeedKmh": "Minimum speed (km/h)",
  "cornerProgress.noMeasurements": "No measurements",
  "cornerProgress.noTrend": "No clear trend",
  "cornerProgress.openReference": "Open reference lap",
  "cornerProgress.reference": "Reference",
  "cornerProgress.retry": "Try again",
  "cornerProgress.sectionMs": "Section time",
  "cornerProgress.sections": "Sections run from one braking zone to the next.",
  "cornerProgress.table": "Corners",
  "cornerProgress.title": "Corner progress",
});
