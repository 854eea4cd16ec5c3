// Connection diagnostics.
import { family } from "../../table";

export default family("diag", {
  age: "Last packet",
  decryptErrors: "Decryption errors",
  dropped: "Dropped (estimate)",
  heartbeat: "Heartbeat",
  heartbeatSent: "Heartbeats sent",
  id: "Packet ID",
  ignored: "Ignored packets",
  lastError: "Last error",
  loss: "Packet loss",
  packets: "Packets received",
  port: "Local port",
  psip: "Console address",
  rate: "Packet rate",
  requested: "Requested packet",
  type: "Packet type",
});
