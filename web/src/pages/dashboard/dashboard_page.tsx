// The dashboard page: the viewer of the current dashboard document.
import { DashboardViewer } from "./dashboard_viewer";

export function DashboardPage() {
  return <DashboardViewer />;
}
