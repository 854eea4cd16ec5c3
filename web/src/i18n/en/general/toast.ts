// Toasts.
import { family } from "../../table";

export default family("toast", {
  connected: "Connected to {game}",
  connectionLost: "{game} telemetry lost — reconnecting",
  copied: "Copied",
  gameDetected: "{game} detected — showing its dashboards.",
  lapCompleted: "Lap {n}: {time}",
  packetDetected: "Packet {p} detected",
  psFound: "PlayStation found at {ip}",
  psNotFound: "No PlayStation found. Is GT7 running on the same network?",
  recordingStarted: "Recording started",
  recordingStopped: "Recording saved",
  referenceUpdated: "Reference lap updated ({time})",
  saved: "Saved",
  trackIdentified: "Track identified: {name}",
  trackLearned: "Track map learned",
  trackProbable: "Probably {name} — confirmed after a full lap",
});
