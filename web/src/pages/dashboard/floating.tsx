// A cluster of controls the user can drag by its grip; its place survives restarts through
// the settings' `floatPos`, and a double click on the grip restores the default.
import type { ComponentChildren } from "preact";
import { useRef } from "preact/hooks";

import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { clampFraction, readFloatPos, withFloatPos } from "./float_pos";

export function Floating({ posKey, className, children }: { posKey: string; className: string; children: ComponentChildren }) {
  const ref = useRef<HTMLDivElement>(null);
  const pos = readFloatPos(settings.state.value.floatPos, posKey);
  const place = (x: number, y: number) => {
    const box = ref.current;
    const page = box?.offsetParent as HTMLElement | null;
    if (!box || !page) return;
    const next = { x: clampFraction(x, box.offsetWidth, page.clientWidth), y: clampFraction(y, box.offsetHeight, page.clientHeight) };
    settings.set({ floatPos: withFloatPos(settings.value.floatPos, posKey, next) });
  };
  const onPointerDown = (event: PointerEvent) => {
    const box = ref.current;
    const page = box?.offsetParent as HTMLElement | null;
    if (!box || !page) return;
    event.preventDefault();
    event.stopPropagation();
    const startX = event.clientX - box.offsetLeft;
    const startY = event.clientY - box.offsetTop;
    const move = (next: PointerEvent) => place((next.clientX - startX) / page.clientWidth, (next.clientY - startY) / page.clientHeight);
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return (
    <div
      ref={ref}
      class={`${className} floating${pos ? " floating-moved" : ""}`}
      style={pos ? { left: `${pos.x * 100}%`, top: `${pos.y * 100}%` } : undefined}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <button
        type="button"
        class="floating-grip"
        title={t("viewer.move")}
        aria-label={t("viewer.move")}
        onPointerDown={onPointerDown}
        onDblClick={() => settings.set({ floatPos: withFloatPos(settings.value.floatPos, posKey, undefined) })}
      >
        ⋮⋮
      </button>
      {children}
    </div>
  );
}
