// Corner-by-corner progress on the analysis page.
import type { Table } from "../../table";

export default (): Table => ({
  "cornerProgress.brakePointM": "Normalized braking point",
  "cornerProgress.corner": "Corner",
  "cornerProgress.delta": "Versus first measurement",
  "cornerProgress.distanceMismatch": "Distance differs from the reference",
  "cornerProgress.empty": "No corner measurements yet for this car and track.",
  "cornerProgress.error": "Could not load corner history.",
  "cornerProgress.gaps": "Difference between your first and latest sessions, corner by corner.",
  "cornerProgress.limited": "Only the most recent sessions are shown.",
  "cornerProgress.loading": "Loading corner history…",
  "cornerProgress.method": "Each corner is measured on your valid laps and compared with the reference lap.",
  "cornerProgress.minSpeedKmh": "Minimum speed",
  "cornerProgress.noMeasurements": "No measured values for this corner and metric.",
  "cornerProgress.noTrend": "At least two measured sessions are needed to assess a trend.",
  "cornerProgress.openReference": "Open reference section",
  "cornerProgress.reference": "Section reference: {date}, lap {lap}.",
  "cornerProgress.retry": "Try again",
  "cornerProgress.sectionMs": "Section time",
  "cornerProgress.sections": "Sections run from one braking zone to the next.",
  "cornerProgress.table": "Measured corner history",
  "cornerProgress.title": "Corner progress across sessions",
});
