// The dashboard page: the viewer of the current dashboard document.
import { DashboardViewer } from "../viewer/dashboard_viewer";

export function DashboardPage() {
  return <DashboardViewer />;
}
