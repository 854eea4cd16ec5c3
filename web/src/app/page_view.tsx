// The current page inside its error fallback; on-demand pages load their module first.
import { Component, type ComponentChildren, type ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";

import { log } from "../host";
import { t } from "../i18n";
import { makeIncident, type Incident } from "./incident";
import { kPageLoaders, kShippedPages } from "./page_modules";
import { ReportButtonSlot } from "./report_button_slot";
import type { PageId } from "./pages";
import { ui } from "./ui_store";

const loaded = new Map<PageId, ComponentType>(kShippedPages);

// The log line of a page's failure, with the first four lines of the component trace.
export function fallbackLogLine(incident: Incident, where: string, message: string, trace?: string): string {
  const lines = (trace ?? "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .slice(0, 4);
  return `[${incident.id}] ui: ${where}: ${message}${lines.length > 0 ? ` [${lines.join(" < ")}]` : ""}`;
}

interface FallbackProps {
  name: string;
  children: ComponentChildren;
}

export class ErrorFallback extends Component<FallbackProps, { incident: Incident | null }> {
  override state = { incident: null as Incident | null };

  override componentDidCatch(error: unknown, info?: { componentStack?: string }): void {
    const incident = makeIncident(error, this.props.name);
    const message = error instanceof Error ? error.message : String(error);
    log("error", fallbackLogLine(incident, this.props.name, message, info?.componentStack));
    this.setState({ incident });
  }

  override render() {
    const incident = this.state.incident;
    if (!incident) return this.props.children;
    return (
      <section class="page-fallback" role="alert">
        <h2>{t("error.page")}</h2>
        <p>{t("error.pageHint")}</p>
        <div class="page-fallback-buttons">
          <button type="button" onClick={() => this.setState({ incident: null })}>
            {t("error.retry")}
          </button>
          <button type="button" onClick={() => ui.setPage("dashboard")}>
            {t("error.home")}
          </button>
        </div>
        <p class="page-fallback-id">{t("bugReport.id", { id: incident.id })}</p>
        <ReportButtonSlot incident={incident} />
      </section>
    );
  }
}

function LoadedPage({ page }: { page: PageId }) {
  const [, setTick] = useState(0);
  const Body = loaded.get(page);
  useEffect(() => {
    if (loaded.has(page) || page === "dashboard" || page === "engineer") return;
    let live = true;
    kPageLoaders[page]()
      .then((module) => {
        loaded.set(page, module.default);
        if (live) setTick((tick) => tick + 1);
      })
      .catch((failure: unknown) => log("warn", `page ${page} did not load: ${String(failure)}`));
    return () => {
      live = false;
    };
  }, [page]);
  if (!Body) return <div class="page-loading" aria-busy="true" />;
  return <Body />;
}

// Keyed by page, so changing the page clears the fallback.
export function PageView({ page }: { page: PageId }) {
  return (
    <ErrorFallback key={page} name={`${page} page`}>
      <LoadedPage page={page} />
    </ErrorFallback>
  );
}
