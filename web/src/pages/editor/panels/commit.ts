// The panels' two ways to commit: on the editing view (Properties, Layers, the colour dialog),
// written back through the other orientation while it is edited, or on the stored document
// (Screen panel, version dialog).
import { ui } from "../../../app/ui_store";
import { dashboardStore } from "../../../dashboard/live";
import { type Change, storedChange } from "../editing_view";

export function commitView(label: string, change: Change, mergeKey?: string): void {
  dashboardStore.commit(label, storedChange(change, ui.editAlt.value), mergeKey);
}

export function commitStored(label: string, change: Change, mergeKey?: string): void {
  dashboardStore.commit(label, change, mergeKey);
}
