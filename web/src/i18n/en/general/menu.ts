// The dashboard editor's menus.
import type { Table } from "../../table";

export default (): Table => ({
  "menu.alignBottom": "Align bottom",
  "menu.alignCenter": "Align centre",
  "menu.alignLeft": "Align left",
  "menu.alignMiddle": "Align middle",
  "menu.alignRight": "Align right",
  "menu.alignTop": "Align top",
  "menu.bringForward": "Bring forward",
  "menu.bringToFront": "Bring to front",
  "menu.copy": "Copy",
  "menu.cut": "Cut",
  "menu.delete": "Delete",
  "menu.distributeH": "Distribute horizontally",
  "menu.distributeV": "Distribute vertically",
  "menu.duplicate": "Duplicate",
  "menu.group": "Group",
  "menu.hide": "Hide",
  "menu.lock": "Lock",
  "menu.paste": "Paste",
  "menu.selectAll": "Select all",
  "menu.sendBackward": "Send backward",
  "menu.sendToBack": "Send to back",
  "menu.show": "Show",
  "menu.ungroup": "Ungroup",
  "menu.unlock": "Unlock",
});
