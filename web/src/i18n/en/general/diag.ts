// Connection diagnostics.
import type { Table } from "../../table";

export default (): Table => ({
  "diag.age": "Last packet",
  "diag.decryptErrors": "Decryption errors",
  "diag.dropped": "Dropped (estimate)",
  "diag.heartbeat": "Heartbeat",
  "diag.heartbeatSent": "Heartbeats sent",
  "diag.id": "Packet ID",
  "diag.ignored": "Ignored packets",
  "diag.lastError": "Last error",
  "diag.loss": "Packet loss",
  "diag.packets": "Packets received",
  "diag.port": "Local port",
  "diag.psip": "Console address",
  "diag.rate": "Packet rate",
  "diag.requested": "Requested packet",
  "diag.type": "Packet type",
});
