// The player bar: restart, corner jumps, steps, play and pause, the scrub slider, the label and
// the rate, with its keys handled at window level. The multi-lap replay uses it too.
import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";

import { t } from "../../i18n";
import { kRates } from "../playback";

export interface PlayerBarProps {
  playing: boolean;
  disabled: boolean;
  value: number;
  max: number;
  label: string;
  rate: number;
  // Keys off while the workbench is being edited.
  keys?: boolean;
  toggle(): void;
  restart(): void;
  step(direction: 1 | -1, long: boolean): void;
  corner?: ((direction: 1 | -1) => void) | undefined;
  seek(value: number): void;
  setRate(rate: number): void;
  extra?: ComponentChildren | undefined;
}

// Keys typed into a field, or with a command modifier, belong to someone else.
export function ignoresKey(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return true;
  const target = event.target as HTMLElement | null;
  if (!target || typeof target.closest !== "function") return false;
  if (target.isContentEditable || target.closest("input, textarea, select, [contenteditable='true']")) return true;
  return event.key === " " && target.closest("button") !== null;
}

export function PlayerBar(props: PlayerBarProps) {
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const bar = latest.current;
      if (bar.disabled || bar.keys === false || ignoresKey(event)) return;
      if (event.key === " ") bar.toggle();
      else if (event.key === "ArrowRight") bar.step(1, event.shiftKey);
      else if (event.key === "ArrowLeft") bar.step(-1, event.shiftKey);
      else if (event.key === "PageDown" && bar.corner) bar.corner(1);
      else if (event.key === "PageUp" && bar.corner) bar.corner(-1);
      else if (event.key === "Home") bar.restart();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const { disabled } = props;
  return (
    <div class="study-player" data-study="player">
      <button type="button" data-action="restart" disabled={disabled} title={t("track.restart")} onClick={props.restart}>
        ⏮
      </button>
      {props.corner && (
        <button type="button" data-action="corner-prev" disabled={disabled} onClick={() => props.corner?.(-1)}>
          ⇤
        </button>
      )}
      <button type="button" data-action="step-back" disabled={disabled} onClick={(event) => props.step(-1, event.shiftKey)}>
        ◀
      </button>
      <button type="button" data-action="play" disabled={disabled} title={t(props.playing ? "track.pause" : "track.play")} onClick={props.toggle}>
        {props.playing ? "⏸" : "▶"}
      </button>
      <button type="button" data-action="step-forward" disabled={disabled} onClick={(event) => props.step(1, event.shiftKey)}>
        ▶▏
      </button>
      {props.corner && (
        <button type="button" data-action="corner-next" disabled={disabled} onClick={() => props.corner?.(1)}>
          ⇥
        </button>
      )}
      <input
        type="range"
        data-study="scrub"
        min={0}
        max={Math.max(1, props.max)}
        step="any"
        value={props.value}
        disabled={disabled}
        onInput={(event) => props.seek(Number((event.currentTarget as HTMLInputElement).value))}
      />
      <span class="study-label" data-study="label">
        {props.label}
      </span>
      <select data-study="rate" title={t("track.rate")} value={String(props.rate)} onChange={(event) => props.setRate(Number((event.currentTarget as HTMLSelectElement).value))}>
        {kRates.map((rate) => (
          <option key={rate} value={String(rate)}>{`${rate}×`}</option>
        ))}
      </select>
      {props.extra}
      <span class="study-hint">{t("player.keys")}</span>
    </div>
  );
}
