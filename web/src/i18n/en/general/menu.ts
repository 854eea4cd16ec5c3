// The dashboard editor's menus.
import { family } from "../../table";

export default family("menu", {
  alignBottom: "Align bottom",
  alignCenter: "Align centre",
  alignLeft: "Align left",
  alignMiddle: "Align middle",
  alignRight: "Align right",
  alignTop: "Align top",
  bringForward: "Bring forward",
  bringToFront: "Bring to front",
  copy: "Copy",
  cut: "Cut",
  delete: "Delete",
  distributeH: "Distribute horizontally",
  distributeV: "Distribute vertically",
  duplicate: "Duplicate",
  group: "Group",
  hide: "Hide",
  lock: "Lock",
  paste: "Paste",
  selectAll: "Select all",
  sendBackward: "Send backward",
  sendToBack: "Send to back",
  show: "Show",
  ungroup: "Ungroup",
  unlock: "Unlock",
});
