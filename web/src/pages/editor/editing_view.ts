// The document the editor shows and edits: the stored one, or its other orientation while
// `editAlt` is on, whose edits are written back through `mergeOrientationEdits`.
import type { DashboardStore } from "../../dashboard/document/store";
import type { Canvas, DashboardDocument } from "../../dashboard/document/types";
import { mergeOrientationEdits } from "../../dashboard/edit";
import { rotatedDocument } from "../../viewer/rotated";

export type Change = (doc: DashboardDocument) => DashboardDocument;

export function isLandscape(canvas: Canvas): boolean {
  return canvas.width >= canvas.height;
}

export function editingView(stored: DashboardDocument | null, editAlt: boolean): DashboardDocument | null {
  return stored && editAlt ? rotatedDocument(stored) : stored;
}

// A change made on the editing view, as a change of the stored document.
export function storedChange(change: Change, editAlt: boolean): Change {
  if (!editAlt) return change;
  return (stored) => {
    const rotated = rotatedDocument(stored);
    const after = change(rotated);
    return after === rotated ? stored : mergeOrientationEdits(stored, rotated, after);
  };
}

export function commitEdit(store: Pick<DashboardStore, "commit">, editAlt: boolean, label: string, change: Change): void {
  store.commit(label, storedChange(change, editAlt));
}

// The orientation buttons: "portrait" edits the other orientation of a landscape canvas and
// the stored one of a portrait canvas.
export function editAltFor(wanted: "landscape" | "portrait", canvas: Canvas): boolean {
  return (wanted === "portrait") === isLandscape(canvas);
}

export function editedOrientation(editAlt: boolean, canvas: Canvas): "landscape" | "portrait" {
  return isLandscape(canvas) !== editAlt ? "landscape" : "portrait";
}

// Phones and touch devices edit the orientation the device is held in.
export function editAltForDevice(devicePortrait: boolean, canvas: Canvas): boolean {
  return devicePortrait === isLandscape(canvas);
}
