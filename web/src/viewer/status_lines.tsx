// The viewer's status line: waiting for the game, demo data or replay.
import { useEffect, useState } from "preact/hooks";

import { telemetry } from "../host";
import { t } from "../i18n";
import { registerDraw } from "./loop";
import { statusKey, type StatusKey } from "./status";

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
