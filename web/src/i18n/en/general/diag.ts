// Connection diagnostics.
import type { Table } from "../../table";

export default (): Table => ({
  "diag.age": "Last packet age",
  "diag.decryptErrors": "Decryption errors",
  "diag.dropped": "Dropped (estimate)",
  "diag.game": "Game",
  "diag.heartbeat": "Heartbeat",
  "diag.heartbeatSent": "{n} sent, last {age}",
  "diag.id": "Packet ID",
  "diag.ignored": "Ignored (other devices)",
  "diag.lastError": "Last network error",
  "diag.loss": "Packet loss (estimate)",
  "diag.packets": "Packets received",
  "diag.pcIp": "PC IP address",
  "diag.port": "Local receive port",
  "diag.psip": "PlayStation IP",
  "diag.rate": "Packet rate",
  "diag.requested": "Requested packet",
  "diag.type": "Packet type",
});
