// Toasts.
import type { Table } from "../../table";

export default (): Table => ({
  "toast.connected": "Connected to {game}",
  "toast.connectionLost": "{game} telemetry lost — reconnecting",
  "toast.copied": "Copied",
  "toast.gameDetected": "{game} detected — showing its dashboards.",
  "toast.lapCompleted": "Lap {n}: {time}",
  "toast.packetDetected": "Packet {p} detected",
  "toast.psFound": "PlayStation found at {ip}",
  "toast.psNotFound": "No PlayStation found. Is GT7 running on the same network?",
  "toast.recordingStarted": "Recording started",
  "toast.recordingStopped": "Recording saved",
  "toast.referenceUpdated": "Reference lap updated ({time})",
  "toast.saved": "Saved",
  "toast.sessionEnded": "Session ended: driving report ready ({laps} laps).",
  "toast.trackIdentified": "Track identified: {name}",
  "toast.trackLearned": "Track map learned",
  "toast.trackProbable": "Probably {name} — confirmed after a full lap",
});
