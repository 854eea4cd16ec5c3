// The top bar's link indicator: hidden while off; sharing with its engineer count, or the
// followed driver (a warning while the link is not connected). A click opens the engineer page.
import { ui } from "../../app/ui_store";
import { t } from "../../i18n";
import { installedRemote } from "../../remote/installed";
import type { RemoteStatus } from "../../remote/status";

export function pillOf(
  status: RemoteStatus,
  tr: (key: string, values?: Record<string, string | number>) => string,
): { tone: "sharing" | "engineer" | "warning"; text: string } | null {
  if (status.role === "sharing") return { tone: "sharing", text: tr("remote.pill.sharing", { n: status.engineers.length }) };
  if (status.role !== "engineer") return null;
  const name = status.driver.trim() === "" ? tr("remote.driver") : status.driver;
  if (status.state === "connected") return { tone: "engineer", text: tr("remote.pill.engineer", { name }) };
  return { tone: "warning", text: tr("remote.pill.reconnecting", { name }) };
}

export function LinkPill() {
  const store = installedRemote.value;
  const pill = store ? pillOf(store.status.value, t) : null;
  if (!pill) return null;
  return (
    <button type="button" class="remote-pill" data-tone={pill.tone} onClick={() => ui.setPage("engineer")}>
      {pill.text}
    </button>
  );
}
