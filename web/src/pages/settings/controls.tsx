// The Settings page's controls. Every control writes its settings value at once; the settings
// store saves it.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

import { t } from "../../i18n";
import { captureCombo, captureKey, keyLabel, type KeyPress } from "./key_capture";
import { committedNumber, steppedNumber } from "./numbers";

export interface Option<T> {
  value: T;
  label: string;
}

export function Choice<T extends string | number | null>({
  label,
  tip,
  value,
  options,
  onChange,
  name,
}: {
  label: string;
  tip?: string;
  value: T;
  options: readonly Option<T>[];
  onChange: (value: T) => void;
  name?: string;
}) {
  const at = Math.max(
    0,
    options.findIndex((option) => option.value === value),
  );
  return (
    <label class="setting" title={tip} data-setting={name}>
      <span>{label}</span>
      <select value={String(at)} onChange={(event) => onChange((options[Number(event.currentTarget.value)] as Option<T>).value)}>
        {options.map((option, index) => (
          <option key={String(option.value)} value={String(index)}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export function Toggle({ label, tip, checked, onChange, name }: { label: string; tip?: string; checked: boolean; onChange: (checked: boolean) => void; name?: string }) {
  return (
    <label class="setting toggle" title={tip} data-setting={name}>
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.currentTarget.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function NumberField({
  label,
  tip,
  value,
  min,
  max,
  step,
  onChange,
  name,
}: {
  label: string;
  tip?: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  name?: string;
}) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const commit = () => {
    const next = committedNumber(text, min, max);
    if (next === null || next === value) {
      setText(String(value));
      return;
    }
    setText(String(next));
    onChange(next);
  };
  return (
    <label class="setting" title={tip} data-setting={name}>
      <span>{label}</span>
      <input
        type="text"
        inputMode="decimal"
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter") commit();
          else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
            event.preventDefault();
            const next = steppedNumber(committedNumber(text, min, max) ?? value, step, event.key === "ArrowUp" ? 1 : -1, event.shiftKey, min, max);
            setText(String(next));
            if (next !== value) onChange(next);
          }
        }}
      />
    </label>
  );
}

const pressOf = (event: KeyboardEvent): KeyPress => ({
  key: event.key,
  code: event.code,
  ctrlKey: event.ctrlKey,
  metaKey: event.metaKey,
  altKey: event.altKey,
  shiftKey: event.shiftKey,
});

// A shortcut field: click it, then press the key (or, for a combination, the keys together).
export function KeyField({ label, value, combo, onChange, name }: { label: string; value: string; combo: boolean; onChange: (key: string) => void; name?: string }) {
  const [capturing, setCapturing] = useState(false);
  useEffect(() => {
    if (!capturing) return;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const capture = combo ? captureCombo(pressOf(event)) : captureKey(pressOf(event));
      if (capture.action === "ignore") return;
      setCapturing(false);
      if (capture.action === "store") onChange(capture.text);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [capturing, combo, onChange]);
  return (
    <label class="setting" data-setting={name}>
      <span>{label}</span>
      <button type="button" class="key-field" data-capturing={capturing ? "yes" : "no"} onClick={() => setCapturing(true)} onBlur={() => setCapturing(false)}>
        {capturing ? t(combo ? "settings.pressCombo" : "settings.pressKey") : keyLabel(value, t("settings.space"))}
      </button>
    </label>
  );
}

// Options shown only when asked for.
export function MoreOptions({ children }: { children: ComponentChildren }) {
  return (
    <details class="more-options">
      <summary>{t("common.moreOptions")}</summary>
      {children}
    </details>
  );
}

export function Row({ label, value, name }: { label: string; value: ComponentChildren; name?: string }) {
  return (
    <div class="setting-row" data-row={name}>
      <span>{label}</span>
      <span class="setting-value">{value}</span>
    </div>
  );
}
