// The workbench: the panels at their places on a 1,200-pixel canvas scaled to the container,
// stacked in reading order when narrow; each panel is contained, so one failing draws its
// error and leaves the others working.
import { Component, type ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import { t } from "../../i18n";
import { type BenchPanel, benchBottom, kBenchWidth, shouldStack, stackedHeight, stackOrder } from "../bench";
import { chartChannel } from "./chart_panel";

class PanelBoundary extends Component<{ children: ComponentChildren }, { failed: boolean }> {
  override state = { failed: false };
  static override getDerivedStateFromError() {
    return { failed: true };
  }
  override componentDidCatch(error: unknown) {
    console.error("study panel", error);
  }
  override render() {
    return this.state.failed ? (
      <p class="study-note" data-study="panel-error">
        {t("error.panel")}
      </p>
    ) : (
      this.props.children
    );
  }
}

export function panelTitle(panel: BenchPanel, single: boolean): string | null {
  if (panel.type === "laps") return null;
  if (panel.type === "chart") return t(`track.ch.${chartChannel(panel.channel, single)}`);
  return t(`track.panel.${panel.type}`);
}

export function Workbench({ panels, single, render }: { panels: readonly BenchPanel[]; single: boolean; render(panel: BenchPanel): ComponentChildren }) {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(kBenchWidth);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setWidth(element.clientWidth || kBenchWidth);
    measure();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const touch = typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches;
  const stacked = shouldStack(width, typeof innerHeight === "number" ? innerHeight : 1000, touch);
  const scale = width / kBenchWidth;
  const body = (panel: BenchPanel) => {
    const title = panelTitle(panel, single);
    return (
      <>
        {title && <div class="study-panel-title">{title}</div>}
        <div class="study-panel-body">
          <PanelBoundary>{render(panel)}</PanelBoundary>
        </div>
      </>
    );
  };
  if (stacked) {
    return (
      <div ref={ref} class="study-bench study-bench-stacked" data-study="bench" data-stacked="true">
        {stackOrder(panels).map((panel) => (
          <section key={panel.id} class="study-panel" data-panel={panel.id} data-type={panel.type} style={{ height: `${stackedHeight(panel)}px` }}>
            {body(panel)}
          </section>
        ))}
      </div>
    );
  }
  return (
    <div ref={ref} class="study-bench" data-study="bench" style={{ height: `${benchBottom(panels) * scale}px` }}>
      {panels.map((panel) => (
        <section
          key={panel.id}
          class="study-panel"
          data-panel={panel.id}
          data-type={panel.type}
          style={{ left: `${panel.x * scale}px`, top: `${panel.y * scale}px`, width: `${panel.w * scale}px`, height: `${panel.h * scale}px` }}
        >
          {body(panel)}
        </section>
      ))}
    </div>
  );
}
