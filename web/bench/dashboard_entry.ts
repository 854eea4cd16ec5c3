// What the dashboard benchmark runs inside Chromium, bundled on its own.
import { buildCatalogue } from "../src/dashboard/catalogue";
import { DashboardStore, parseDashboard } from "../src/dashboard/document";
import { defaultDashboard, defaultScreenNames, templateScreenFor } from "../src/dashboard/templates";

export { buildCatalogue, DashboardStore, defaultDashboard, defaultScreenNames, parseDashboard, templateScreenFor };
