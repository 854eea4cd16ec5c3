// Pit-wall windows: pages opened in windows of their own, remembered in the settings.
import { call, currentHost } from "../host";
import { t } from "../i18n";
import { settings } from "../settings/current";
import type { PageId } from "./pages";
import { paneTitle } from "./start_up";

export function rememberPane(page: PageId): void {
  const pitwall = settings.value.pitwall;
  if (!pitwall.windows.includes(page)) settings.set({ pitwall: { ...pitwall, windows: [...pitwall.windows, page] } });
}

export function forgetPane(page: PageId): void {
  const pitwall = settings.value.pitwall;
  if (pitwall.windows.includes(page)) settings.set({ pitwall: { ...pitwall, windows: pitwall.windows.filter((entry) => entry !== page) } });
}

export async function openPane(page: PageId): Promise<void> {
  const title = paneTitle(page, t);
  if (currentHost().kind === "desktop") await call("open_window", { page, title });
  else {
    const address = new URL(window.location.href);
    address.searchParams.set("window", page);
    const opened = window.open(address.toString(), `pane-${page}`, "width=1280,height=800");
    if (!opened) throw new Error("the browser blocked the window");
  }
  rememberPane(page);
}
