// Pit-wall settings: the detached windows.
import { family } from "../../table";

export default family("pitwall", {
  forget: "Forget the windows",
  hint: "Open pages in windows of their own and place them on your other monitors.",
  none: "No windows open.",
  open: "Open windows",
  reopen: "Reopen the windows when the app starts",
  title: "Pit wall",
});
