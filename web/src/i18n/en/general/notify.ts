// Desktop notifications.
import { family } from "../../table";

export default family("notify", {
  bestLap: "{time}",
  bestTitle: "New best lap",
  connBody: "Varnell is trying to reconnect.",
  connectionLost: "Connection lost",
  connTitle: "Game connection lost",
  denied: "Notifications are blocked for Varnell in the system settings.",
  driverLink: "Driver link",
  driverLost: "Link to the driver lost",
  driverLostBody: "Reconnecting…",
  enabled: "Notify me while the app is in the background",
  engineerMessage: "Engineer messages",
  engineers: "Engineers joining and leaving",
  hint: "Choose which events show a notification.",
  joined: "{name} joined as engineer",
  left: "{name} left",
  msgTitle: "Engineer",
  reportBody: "{laps} laps analysed. Open Varnell to see it.",
  reportTitle: "Session report ready",
  sessionEnded: "Session ended",
  someone: "An engineer",
  title: "Notifications",
  webHint: "In the browser, notifications show only while this page is open.",
});
