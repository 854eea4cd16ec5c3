// The zoomed chart's scroll bar: the thumb is the window on the whole lap; dragging it moves
// the window, pressing beside it recentres the window there.
import { useRef } from "preact/hooks";

import { type ChartWindow, normalizeWindow } from "../chart_window";

export function ChartScrollBar({ window, min, onWindow }: { window: ChartWindow; min: number; onWindow(next: ChartWindow): void }) {
  const bar = useRef<HTMLDivElement>(null);
  const drag = useRef<{ x: number; from: ChartWindow } | null>(null);
  const share = (clientX: number) => {
    const rect = bar.current?.getBoundingClientRect();
    return rect && rect.width > 0 ? (clientX - rect.left) / rect.width : 0;
  };
  const width = window.to - window.from;
  return (
    <div
      ref={bar}
      class="study-chart-scroll"
      data-study="chart-scroll"
      onPointerDown={(event) => {
        const at = share(event.clientX);
        if (at >= window.from && at <= window.to) {
          (event.currentTarget as HTMLDivElement).setPointerCapture?.(event.pointerId);
          drag.current = { x: event.clientX, from: window };
        } else onWindow(normalizeWindow({ from: at - width / 2, to: at + width / 2 }, min));
      }}
      onPointerMove={(event) => {
        const start = drag.current;
        if (!start) return;
        const shift = share(event.clientX) - share(start.x);
        onWindow(normalizeWindow({ from: start.from.from + shift, to: start.from.to + shift }, min));
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
      onPointerCancel={() => {
        drag.current = null;
      }}
    >
      <div class="study-chart-thumb" style={{ left: `${window.from * 100}%`, width: `${width * 100}%` }} />
    </div>
  );
}
