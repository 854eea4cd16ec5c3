// The support button: opens the configured support group, or says it is coming soon while
// none is configured.
import { call, currentHost } from "../host";
import { t } from "../i18n";
import { toasts } from "./stores";
import { kSupportAddress, supportAddressAllowed } from "./support";

export async function openSupport(address: string = kSupportAddress): Promise<void> {
  if (address === "") {
    toasts.push(t("support.soon"), "info");
    return;
  }
  try {
    if (!supportAddressAllowed(address)) throw new Error("support address refused");
    if (currentHost().kind === "desktop") await call("open_support", { url: address });
    else if (window.open(address, "_blank", "noopener,noreferrer") === null) throw new Error("no window");
  } catch {
    toasts.push(t("support.failed"), "error");
  }
}

export function SupportButton() {
  return (
    <button type="button" data-action="support" title={t("support.hint")} onClick={() => void openSupport()}>
      {t("support.label")}
    </button>
  );
}
