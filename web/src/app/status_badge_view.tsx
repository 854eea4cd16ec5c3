// The status badge as shown in the top bar and the connection panel; every text is set as text.
import { t } from "../i18n";
import { useEngineStatus } from "./engine_status";
import { statusBadge } from "./status_badge";

export function StatusBadge({ target }: { target?: string }) {
  const badge = statusBadge(useEngineStatus(), t);
  return (
    <span class="status-badge" data-tone={badge.tone} data-tour={target} role="status">
      <strong>{badge.text}</strong>
      {badge.detail !== "" && <span class="status-badge-detail">{badge.detail}</span>}
    </span>
  );
}
