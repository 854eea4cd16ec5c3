// The expanded row's panels, one chunk fetched when a row first opens.
export { RaceHistoryPanel } from "./race_history_panel";
export { ReferencesPanel } from "./references_panel";
