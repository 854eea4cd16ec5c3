// The dashboard viewer.
import { family } from "../../table";

export default family("viewer", {
  exit: "Exit full screen",
  hint: "Keys 1–4 switch screens · Esc to exit",
  move: "Move",
  nav: "Screens",
  noScreen: "This screen is empty. Add widgets in the editor.",
  rotate: "Rotate your device to see the dashboard larger",
  touchHint: "Swipe to switch screens · tap to hide",
});
