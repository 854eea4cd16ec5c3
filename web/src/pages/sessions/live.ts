// What the page reads of the live engine state. The session snapshot comes several times a
// second: each reader keeps only the part it shows and renders again only when that changed.
import { useEffect, useState } from "preact/hooks";

import { telemetry, type TelemetryTopic } from "../../host";

// `select` is taken from the first render: the selectors here are fixed functions.
export function useTelemetryPart<T>(topic: TelemetryTopic, select: () => T, same: (a: T, b: T) => boolean = Object.is): T {
  const [value, setValue] = useState<T>(select);
  useEffect(() => {
    let shown = select();
    setValue(() => shown);
    return telemetry.subscribe(topic, () => {
      const next = select();
      if (same(shown, next)) return;
      shown = next;
      setValue(() => next);
    });
  }, [topic]);
  return value;
}

export const useLiveSessionId = () => useTelemetryPart("session", () => telemetry.session?.sessionId ?? "");
export const useLiveTrackId = () => useTelemetryPart("session", () => telemetry.session?.track.id ?? null);

export interface RecordState {
  recording: boolean;
  canRecord: boolean;
  game: string;
}

const kNoRecordStates = new Set(["DISCONNECTED", "UDP_PORT_BUSY", "DECRYPTION_ERROR"]);

// "Record" needs the live source in a state that receives.
export function recordState(status: { recording: boolean; source: string; state: string; game: string } | null): RecordState {
  if (!status) return { recording: false, canRecord: false, game: "" };
  return { recording: status.recording, canRecord: status.source === "live" && !kNoRecordStates.has(status.state), game: status.game };
}

export const useRecordState = () =>
  useTelemetryPart(
    "status",
    () => recordState(telemetry.status),
    (a, b) => a.recording === b.recording && a.canRecord === b.canRecord && a.game === b.game,
  );
