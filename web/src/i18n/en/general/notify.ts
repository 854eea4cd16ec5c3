// Desktop notifications.
import type { Table } from "../../table";

export default (): Table => ({
  "notify.bestLap": "{time}",
  "notify.bestTitle": "New best lap",
  "notify.connBody": "Varnell is trying to reconnect.",
  "notify.connectionLost": "Game connection lost",
  "notify.connTitle": "Game connection lost",
  "notify.denied": "Notifications are blocked for Varnell in the system settings.",
  "notify.driverLink": "Link to the driver lost",
  "notify.driverLost": "Link to the driver lost",
  "notify.driverLostBody": "Reconnecting…",
  "notify.enabled": "Notify me while the app is in the background",
  "notify.engineerMessage": "Messages from the engineer",
  "notify.engineers": "Engineer joined or left",
  "notify.hint": "Shown on the lock screen and in the notification centre while Varnell is in the background.",
  "notify.joined": "{name} joined as engineer",
  "notify.left": "{name} left",
  "notify.msgTitle": "Engineer",
  "notify.reportBody": "{laps} laps analysed. Open Varnell to see it.",
  "notify.reportTitle": "Session report ready",
  "notify.sessionEnded": "Session report ready",
  "notify.someone": "An engineer",
  "notify.title": "Notifications",
  "notify.webHint": "Available in the installed app (computer and phone).",
});
