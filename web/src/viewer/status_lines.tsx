// The viewer's status line: waiting for the game, demo data or replay.
import { useEffect, useState } from "preact/hooks";

import { telemetry } from "../host";
import { t } from "../i18n";
import { registerDraw } from "./loop";

export type StatusKey = "status.waiting" | "status.demo" | "status.replay" | "";

export function statusKey(hasData: boolean, source: unknown): StatusKey {
  if (source === "demo") return "status.demo";
  if (!hasData) return "status.waiting";
  return source === "replay" ? "status.replay" : "";
}

function currentKey(): StatusKey {
  return statusKey(telemetry.hasData, telemetry.status?.source);
}

export function StatusLines() {
  const [key, setKey] = useState<StatusKey>(currentKey);
  useEffect(() => registerDraw(() => setKey(currentKey()), 4), []);
  if (key === "") return null;
  return (
    <div class={`viewer-status viewer-status-${key.slice(7)}`} role="status">
      {t(key)}
    </div>
  );
}
