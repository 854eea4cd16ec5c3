// Dashboard alerts in the editor and the viewer.
import { family } from "../../table";

export default family("alerts", {
  add: "Add alert",
  critical: "Critical",
  help: "App-level alerts shown over the dashboard. They never predict {game} penalties.",
  message: "Alert message",
  mute: "Mute alerts",
  muteTip: "Silence the alert sounds; the alerts still show.",
  severity: "Severity",
  show: "Show",
  showAlways: "Always",
  showFor: "{n} s at start and each lap",
  sound: "Sound",
  title: "Alerts",
  warning: "Warning",
});
