// Template dashboards and default alerts per game and language.
export { kDefaultAlerts } from "./alerts";
export { defaultAlerts, defaultDashboard, defaultScreenNames, gameShortName, kTemplateIds, templateScreen, templateScreenFor } from "./build";
export { gameFeatures, kGameFeatures, type GameFeatures } from "./features";
export { kLayouts } from "./layouts";
export type { TemplatePlace } from "./types";
