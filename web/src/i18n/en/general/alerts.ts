// Dashboard alerts in the editor and the viewer.
import type { Table } from "../../table";

export default (): Table => ({
  "alerts.add": "Add alert",
  "alerts.critical": "Critical",
  "alerts.help": "App-level alerts shown over the dashboard. They never predict {game} penalties.",
  "alerts.message": "Alert message",
  "alerts.mute": "Mute alerts",
  "alerts.muteTip": "Silence the alert sounds; the alerts still show.",
  "alerts.severity": "Severity",
  "alerts.show": "Show",
  "alerts.showAlways": "The whole time",
  "alerts.showFor": "{n} s at start and each lap",
  "alerts.sound": "Sound",
  "alerts.title": "Alerts",
  "alerts.warning": "Warning",
});
