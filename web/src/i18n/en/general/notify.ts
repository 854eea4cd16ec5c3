// Desktop notifications.
import type { Table } from "../../table";

export default (): Table => ({
  "notify.bestLap": "{time}",
  "notify.bestTitle": "New best lap",
  "notify.connBody": "Varnell is trying to reconnect.",
  "notify.connectionLost": "Connection lost",
  "notify.connTitle": "Game connection lost",
  "notify.denied": "Notifications are blocked for Varnell in the system settings.",
  "notify.driverLink": "Driver link",
  "notify.driverLost": "Link to the driver lost",
  "notify.driverLostBody": "Reconnecting…",
  "notify.enabled": "Notify me while the app is in the background",
  "notify.engineerMessage": "Engineer messages",
  "notify.engineers": "Engineers joining and leaving",
  "notify.hint": "Choose which events show a notification.",
  "notify.joined": "{name} joined as engineer",
  "notify.left": "{name} left",
  "notify.msgTitle": "Engineer",
  "notify.reportBody": "{laps} laps analysed. Open Varnell to see it.",
  "notify.reportTitle": "Session report ready",
  "notify.sessionEnded": "Session ended",
  "notify.someone": "An engineer",
  "notify.title": "Notifications",
  "notify.webHint": "In the browser, notifications show only while this page is open.",
});
