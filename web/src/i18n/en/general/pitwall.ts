// Pit-wall settings: the detached windows.
import type { Table } from "../../table";

export default (): Table => ({
  "pitwall.forget": "Forget the windows",
  "pitwall.hint": "Open pages in windows of their own and place them on your other monitors.",
  "pitwall.none": "No page detached yet.",
  "pitwall.open": "Open my pit wall",
  "pitwall.reopen": "Reopen the windows when the app starts",
  "pitwall.title": "Pit wall",
});
