// The viewer's status line: waiting for the game, demo data or replay.
import { useEffect, useState } from "preact/hooks";

import { telemetry } from "../host";
import { t } from "../i18n";
import { registerDraw } from "./loop";
import { statusKey, type StatusKey } from "./status";

function currentKey(): StatusKey {
  return statusKey(telemetry.hasData, telemetry.status?.source);
}

// The height the viewer leaves the line below the stage, px.
export const kStatusBandPx = 40;

// `onShown` hears whether a line shows, whenever that changes.
// The engine's status as the viewer reads it, kept current.
export function useStatusKey(): StatusKey {
  const [key, setKey] = useState<StatusKey>(currentKey);
  useEffect(() => registerDraw(() => setKey(currentKey()), 4), []);
  return key;
}

export function StatusLines({ onShown }: { onShown?: (shown: boolean) => void }) {
  const key = useStatusKey();
  useEffect(() => onShown?.(key !== ""), [key, onShown]);
  if (key === "") return null;
  return (
    <div class={`viewer-status viewer-status-${key.slice(7)}`} role="status">
      {t(key)}
    </div>
  );
}
