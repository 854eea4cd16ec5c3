// The engine's newest status as view state: re-renders the view on every status event.
import { useEffect, useState } from "preact/hooks";

import type { EngineStatus } from "../../generated/events";
import { telemetry } from "../host";

export function useEngineStatus(): EngineStatus | null {
  const [status, setStatus] = useState<EngineStatus | null>(telemetry.status);
  useEffect(() => {
    setStatus(telemetry.status);
    return telemetry.subscribe("status", () => setStatus(telemetry.status));
  }, []);
  return status;
}

// The live source is connected: the panel offers Disconnect and Test instead of Connect.
export function liveConnected(status: EngineStatus | null): boolean {
  return status !== null && status.source === "live" && status.state !== "DISCONNECTED";
}
