// The main window's top bar: the product mark, the page buttons, the "More" sheet, the current
// page's name, the detach button, and the slots of the link indicator and the status badge.
import { useEffect, useState } from "preact/hooks";

import { currentHost, currentPlatform, log } from "../host";
import { t } from "../i18n";
import { LinkPill } from "../pages/engineer/link_pill";
import { settings } from "../settings/current";
import { listedPages, nameKey, shortKey, tipKey, type PageId } from "./pages";
import { openPane } from "./panes";
import { panesAllowed } from "./start_up";
import { StatusBadge } from "./status_badge_view";
import { ui } from "./ui_store";

function MoreSheet({ pages, close }: { pages: PageId[]; close: () => void }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [close]);
  return (
    <div class="more-sheet" role="dialog" aria-label={t("nav.more")}>
      <ul>
        {pages.map((id) => (
          <li key={id}>
            <button
              type="button"
              onClick={() => {
                ui.setPage(id);
                close();
              }}
            >
              <strong>{t(nameKey(id))}</strong>
              <span>{t(tipKey(id))}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function DetachButton({ page, pane }: { page: PageId; pane: boolean }) {
  if (pane || page === "online" || !panesAllowed(currentPlatform(), currentHost().kind)) return null;
  return (
    <button
      type="button"
      class="detach"
      title={t("pane.detach")}
      aria-label={t("pane.detach")}
      onClick={() => openPane(page).catch((failure: unknown) => log("warn", `pit wall: ${page}: ${String(failure)}`))}
    >
      <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.5">
        <rect x="1.5" y="4.5" width="10" height="10" rx="1.5" />
        <path d="M6 1.5h8.5V10M14.5 1.5 8 8" />
      </svg>
    </button>
  );
}

// One button per listed page, the current one marked, and the "More" button.
export function PageButtons({ page, sheet, toggleSheet }: { page: PageId; sheet: boolean; toggleSheet: () => void }) {
  const pages = listedPages(settings.state.value.technical, page);
  return (
    <nav class="page-buttons">
      {pages.map((entry) => (
        <button
          key={entry.id}
          type="button"
          data-tour={`nav-${entry.id}`}
          data-phone={entry.phone ? "yes" : "no"}
          aria-current={entry.id === page ? "page" : undefined}
          title={t(tipKey(entry.id))}
          onClick={() => ui.setPage(entry.id)}
        >
          {t(shortKey(entry.id))}
        </button>
      ))}
      <button type="button" class="more" data-tour="nav-more" aria-expanded={sheet} onClick={toggleSheet}>
        {t("nav.more")}
      </button>
    </nav>
  );
}

// The page buttons with the "More" sheet of the pages not shown on phones.
export function Navigation() {
  const page = ui.page.value;
  const [sheet, setSheet] = useState(false);
  const morePages = listedPages(settings.state.value.technical, page)
    .filter((entry) => !entry.phone)
    .map((entry) => entry.id);
  return (
    <>
      <PageButtons page={page} sheet={sheet} toggleSheet={() => setSheet(!sheet)} />
      {sheet && <MoreSheet pages={morePages} close={() => setSheet(false)} />}
    </>
  );
}

export function TopBar() {
  const page = ui.page.value;
  return (
    <header class="top-bar">
      <button type="button" class="product-mark" aria-label={t("app.name")} onClick={() => ui.setPage("dashboard")}>
        <img src="/favicon.svg" alt="" width={24} height={24} />
      </button>
      <Navigation />
      <h1 class="page-name">{t(nameKey(page))}</h1>
      <DetachButton page={page} pane={false} />
      <span class="slot-remote-link">
        <LinkPill />
      </span>
      <span class="slot-status-badge">
        <StatusBadge />
      </span>
    </header>
  );
}
