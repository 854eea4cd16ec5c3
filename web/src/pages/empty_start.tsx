// The note an empty library or analysis shows: its text, then the way to data. With a game
// source connected that is the dashboard; otherwise connecting the game or the demo.
import { Activity, BarChart3, FolderOpen, type LucideIcon } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";

import { ui } from "../app/ui_store";
import { engineCommand, telemetry } from "../host";
import { t } from "../i18n";
import { settings } from "../settings/current";

const kIcons: Record<string, LucideIcon> = { folder: FolderOpen, chart: BarChart3, activity: Activity };

// Whether the status names a source that is running: any but `none`, in a state other than
// DISCONNECTED.
export function sourceConnected(status: { source: string; state: string } | null): boolean {
  return status !== null && status.source !== "none" && status.state !== "DISCONNECTED";
}

function useConnected(): boolean {
  const [connected, setConnected] = useState(() => sourceConnected(telemetry.status));
  useEffect(() => telemetry.subscribe("status", () => setConnected(sourceConnected(telemetry.status))), []);
  return connected;
}

export function EmptyStart({ text, icon }: { text: string; icon: string }) {
  const connected = useConnected();
  const Icon = kIcons[icon] ?? FolderOpen;
  return (
    <div class="empty-start" data-empty="start">
      <Icon size={32} aria-hidden="true" />
      <p>{text}</p>
      <div class="empty-start-buttons">
        {connected ? (
          <button type="button" onClick={() => ui.setPage("dashboard")}>
            {t("empty.toDashboard")}
          </button>
        ) : (
          <>
            <button type="button" onClick={() => ui.setPage("settings")}>
              {t("empty.connect")}
            </button>
            <button type="button" title={t("conn.demoTip")} onClick={() => engineCommand({ type: "startDemo", game: settings.value.game })}>
              {t("conn.demo")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
