// The replay controls: play or pause, restart, the position slider and the speed chips.
import { useEffect, useRef, useState } from "preact/hooks";

import { engineCommand, telemetry } from "../../host";
import { t } from "../../i18n";
import { registerDraw } from "../../viewer/loop";
import { readReplay, SeekThrottle } from "./replay";
import { durationText } from "../../viewer/time_text";

const kSpeeds = [0.25, 0.5, 1, 2] as const;

export function ReplayBar() {
  const [replay, setReplay] = useState(() => readReplay(telemetry.status));
  const [dragging, setDragging] = useState<number | undefined>(undefined);
  const throttle = useRef(new SeekThrottle((ms) => engineCommand({ type: "replaySeek", ms })));
  useEffect(() => registerDraw(() => setReplay(readReplay(telemetry.status)), 4), []);
  if (!replay) return null;
  const position = dragging ?? replay.positionMs;
  return (
    <div class="replay-bar" onPointerDown={(event) => event.stopPropagation()}>
      <button type="button" onClick={() => engineCommand({ type: replay.playing ? "replayPause" : "replayPlay" })}>
        {t(replay.playing ? "replay.pause" : "replay.play")}
      </button>
      <button type="button" onClick={() => engineCommand({ type: "replayRestart" })}>
        {t("replay.restart")}
      </button>
      <input
        type="range"
        min={0}
        max={replay.durationMs}
        step={100}
        value={position}
        onInput={(event) => {
          const ms = Number(event.currentTarget.value);
          setDragging(ms);
          throttle.current.drag(ms);
        }}
        onChange={(event) => {
          setDragging(undefined);
          throttle.current.release(Number(event.currentTarget.value));
        }}
      />
      <span class="replay-time">
        {durationText(position)} / {durationText(replay.durationMs)}
      </span>
      {kSpeeds.map((speed) => (
        <button key={speed} type="button" class="chip" aria-pressed={replay.speed === speed} onClick={() => engineCommand({ type: "replaySpeed", speed })}>
          {speed}×
        </button>
      ))}
    </div>
  );
}
