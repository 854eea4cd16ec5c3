// The problem-report button where the window shows it (error toasts, the page's error
// fallback): its code arrives on demand, since most sessions never need it.
import type { Incident } from "./incident";
import { lazyModule } from "./lazy_module";

const reportButton = lazyModule(() => import("./report_button"));

export function ReportButtonSlot(props: { incident?: Incident | null; screen?: string }) {
  const loaded = reportButton();
  return loaded ? <loaded.ReportButton {...props} /> : null;
}
