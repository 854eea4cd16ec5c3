// The panels' controls: a section that opens and closes, text, number and colour fields, swatch
// rows, switches and button groups. Each keeps only the text being typed; the stored value
// comes back in through its props.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

import { t } from "../../../i18n";
import { type Palette, resolveColour } from "../../../viewer/themes";
import { type Emptied, type NumberBounds, numberText, readNumberText, stepNumber } from "./numbers";
import { swatchMarked } from "./frame";

// A closed section draws nothing inside, so a panel costs what its open sections show.
export function Section(props: { title: string; open?: boolean | undefined; id?: string | undefined; children: ComponentChildren }) {
  const [open, setOpen] = useState(props.open ?? false);
  return (
    <details class="ep-section" open={open} data-section={props.id} onToggle={(event) => setOpen((event.currentTarget as HTMLDetailsElement).open)}>
      <summary>{props.title}</summary>
      {open && <div class="ep-section-body">{props.children}</div>}
    </details>
  );
}

export function Row(props: { label: string; children: ComponentChildren; unit?: string | undefined }) {
  return (
    <div class="ep-row">
      <span class="ep-label">{props.label}</span>
      <span class="ep-control">
        {props.children}
        {props.unit ? <span class="ep-unit">{props.unit}</span> : null}
      </span>
    </div>
  );
}

// Commits when it loses the focus or on Enter, only when the text changed.
export function TextField(props: {
  value: string;
  onCommit: (text: string) => void;
  placeholder?: string | undefined;
  area?: boolean | undefined;
  field?: string | undefined;
  maxLength?: number | undefined;
}) {
  const [text, setText] = useState(props.value);
  useEffect(() => setText(props.value), [props.value]);
  const commit = (value: string) => {
    if (value !== props.value) props.onCommit(value);
  };
  const common = {
    value: text,
    placeholder: props.placeholder,
    "data-field": props.field,
    maxLength: props.maxLength,
    onInput: (event: Event) => setText((event.target as HTMLInputElement).value),
    onBlur: (event: Event) => commit((event.target as HTMLInputElement).value),
  };
  if (props.area) return <textarea rows={3} {...common} />;
  return (
    <input
      type="text"
      {...common}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit((event.target as HTMLInputElement).value);
      }}
    />
  );
}

// Commits on losing the focus, on Enter and on each arrow step (ten with Shift); see ./numbers.
export function NumberField(props: {
  value: number | null;
  onCommit: (value: number | null) => void;
  bounds?: NumberBounds | undefined;
  emptied: Emptied;
  placeholder?: string | undefined;
  field?: string | undefined;
}) {
  const shown = numberText(props.value);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const bounds = props.bounds ?? {};
  const commit = (value: string) => {
    const read = readNumberText(value, bounds, props.emptied);
    if (read.kind === "keep") {
      setText(shown);
      return;
    }
    setText(numberText(read.value));
    if (read.value !== props.value) props.onCommit(read.value);
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      class="ep-number"
      value={text}
      placeholder={props.placeholder}
      data-field={props.field}
      onInput={(event) => setText((event.target as HTMLInputElement).value)}
      onBlur={(event) => commit((event.target as HTMLInputElement).value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit((event.target as HTMLInputElement).value);
        else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
          event.preventDefault();
          const typed = readNumberText(text, bounds, null);
          const from = typed.kind === "value" ? typed.value : props.value;
          const next = stepNumber(from, event.key === "ArrowUp" ? 1 : -1, event.shiftKey, bounds);
          setText(numberText(next));
          if (next !== props.value) props.onCommit(next);
        }
      }}
    />
  );
}

const kHex = /^#[0-9a-fA-F]{6}$/;

// A picker plus a text field; "$" + palette key shows as that palette colour. Commits on every
// change of the picker, and the text on losing the focus or Enter. `reset` stores "".
export function ColourField(props: {
  value: string;
  palette: Palette;
  onChange: (value: string) => void;
  reset?: boolean | undefined;
  emptied?: (() => void) | undefined;
  field?: string | undefined;
  // The colour the widget draws while the field is empty: the picker starts there.
  shown?: string | undefined;
}) {
  const resolved = resolveColour(props.value === "" ? (props.shown ?? "") : props.value, props.palette);
  const picker = kHex.test(resolved) ? resolved.toLowerCase() : "#000000";
  const [text, setText] = useState(props.value);
  useEffect(() => setText(props.value), [props.value]);
  const commitText = (value: string) => {
    const trimmed = value.trim();
    if (trimmed === props.value) return;
    if (trimmed === "") props.emptied?.();
    else props.onChange(trimmed);
  };
  return (
    <span class="ep-colour" data-field={props.field}>
      <input type="color" value={picker} onInput={(event) => props.onChange((event.target as HTMLInputElement).value)} />
      <input
        type="text"
        value={text}
        spellcheck={false}
        onInput={(event) => setText((event.target as HTMLInputElement).value)}
        onBlur={(event) => commitText((event.target as HTMLInputElement).value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") commitText((event.target as HTMLInputElement).value);
        }}
      />
      {props.reset && (
        <button type="button" class="ep-reset" title={t("common.reset")} onClick={() => props.onChange("")}>
          ↺
        </button>
      )}
    </span>
  );
}

export function Swatches(props: { colours: readonly string[]; current: unknown; onPick: (colour: string) => void; field?: string | undefined }) {
  return (
    <span class="ep-swatches" data-swatches={props.field}>
      {props.colours.map((colour) => (
        <button
          key={colour}
          type="button"
          class="ep-swatch"
          aria-pressed={swatchMarked(colour, props.current)}
          title={colour}
          style={{ background: colour }}
          onClick={() => props.onPick(colour)}
        />
      ))}
    </span>
  );
}

export function Switch(props: { label: string; checked: boolean; onChange: (on: boolean) => void; field?: string | undefined }) {
  return (
    <label class="ep-switch">
      <input type="checkbox" data-field={props.field} checked={props.checked} onChange={(event) => props.onChange((event.target as HTMLInputElement).checked)} />
      <span>{props.label}</span>
    </label>
  );
}

export function Choice<T extends string | number>(props: { value: T; choices: readonly (readonly [T, string])[]; onChange: (value: T) => void; field?: string | undefined }) {
  return (
    <select
      data-field={props.field}
      value={String(props.value)}
      onChange={(event) => {
        const text = (event.target as HTMLSelectElement).value;
        const found = props.choices.find(([value]) => String(value) === text);
        if (found) props.onChange(found[0]);
      }}
    >
      {props.choices.map(([value, label]) => (
        <option key={String(value)} value={String(value)}>
          {label}
        </option>
      ))}
    </select>
  );
}

export function ButtonGroup<T extends string>(props: { value: string; choices: readonly (readonly [T, string])[]; onChange: (value: T) => void }) {
  return (
    <span class="ep-buttons">
      {props.choices.map(([value, label]) => (
        <button key={value} type="button" aria-pressed={props.value === value} onClick={() => props.onChange(value)}>
          {label}
        </button>
      ))}
    </span>
  );
}
