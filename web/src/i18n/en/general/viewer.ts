// The dashboard viewer.
import type { Table } from "../../table";

export default (): Table => ({
  "viewer.exit": "Exit full screen",
  "viewer.hint": "Keys 1–4 switch screens · Esc to exit",
  "viewer.move": "Move",
  "viewer.nav": "Screens",
  "viewer.noScreen": "This screen is empty. Add widgets in the editor.",
  "viewer.rotate": "Rotate your device to see the dashboard larger",
  "viewer.touchHint": "Swipe to switch screens · tap to hide",
});
