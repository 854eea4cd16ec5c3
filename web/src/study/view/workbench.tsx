// The workbench: the panels at their places on a 1,200-pixel canvas scaled to the container,
// stacked in reading order when narrow; each panel is contained, so one failing draws its
// error and leaves the others working.
import { Component, type ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import { type Incident, makeIncident } from "../../app/incident";
import { fallbackLogLine } from "../../app/page_view";
import { ReportButtonSlot } from "../../app/report_button_slot";
import { log } from "../../host";
import { t } from "../../i18n";
import { type BenchPanel, benchBottom, kBenchWidth, shouldStack, stackedHeight, stackOrder } from "../bench";
import { chartChannel } from "./chart_panel";

// A failing panel shows its error with the incident's id and the problem-report button, logs
// the incident once, and leaves the other panels drawing.
class PanelBoundary extends Component<{ name: string; children: ComponentChildren }, { incident: Incident | null }> {
  override state = { incident: null as Incident | null };
  override componentDidCatch(error: unknown, info?: { componentStack?: string }) {
    const where = `study panel ${this.props.name}`;
    const incident = makeIncident(error, where);
    log("error", fallbackLogLine(incident, where, error instanceof Error ? error.message : String(error), info?.componentStack));
    this.setState({ incident });
  }
  override render() {
    const incident = this.state.incident;
    if (!incident) return this.props.children;
    return (
      <div class="study-note" data-study="panel-error">
        <p>{t("error.panel")}</p>
        <p class="page-fallback-id">{t("bugReport.id", { id: incident.id })}</p>
        <ReportButtonSlot incident={incident} />
      </div>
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
          <PanelBoundary name={panel.id}>{render(panel)}</PanelBoundary>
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
