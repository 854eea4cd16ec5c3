// The Settings page's system sections: Advanced (heartbeat, reconnection, single-source
// channels, the data directory, the log export, the data reset) and About.
import { useEffect, useState } from "preact/hooks";

import { toasts } from "../../app/stores";
import { SupportButton } from "../../app/support_button";
import { UpdatePanel } from "../../app/update_panel";
import { termsReading } from "../../firstrun/state";
import { call, currentHost, errorText, saveTextFile } from "../../host";
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { Choice, MoreOptions, Row, Toggle } from "./controls";
import { setEngine } from "./sections";

const kDash = "—";

export interface AppInfo {
  appVersion?: string;
  protocolSupport: { packet: string; supported: boolean }[];
  carDatabaseVersion?: string;
  carCount?: number;
  channelCount?: number;
  dataDir?: string;
}

export function readAppInfo(answer: unknown): AppInfo {
  const info: AppInfo = { protocolSupport: [] };
  if (!isRecord(answer)) return info;
  if (typeof answer.appVersion === "string") info.appVersion = answer.appVersion;
  if (typeof answer.carDatabaseVersion === "string" || typeof answer.carDatabaseVersion === "number") info.carDatabaseVersion = String(answer.carDatabaseVersion);
  if (typeof answer.carCount === "number") info.carCount = answer.carCount;
  if (typeof answer.channelCount === "number") info.channelCount = answer.channelCount;
  if (typeof answer.dataDir === "string" && answer.dataDir !== "") info.dataDir = answer.dataDir;
  if (Array.isArray(answer.protocolSupport))
    info.protocolSupport = answer.protocolSupport.flatMap((entry) =>
      isRecord(entry) && typeof entry.packet === "string" ? [{ packet: entry.packet, supported: entry.supported === true }] : [],
    );
  return info;
}

// `app_info` once per page; a failure leaves every value unknown.
export function useAppInfo(): AppInfo {
  const [info, setInfo] = useState<AppInfo>({ protocolSupport: [] });
  useEffect(() => {
    let live = true;
    call("app_info")
      .then((answer) => live && setInfo(readAppInfo(answer)))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return info;
}

export const kLogFileName = "varnell-app-log.txt";

export async function exportDiagnosticLog(): Promise<void> {
  try {
    const text = await call("diagnostic_log");
    const content = typeof text === "string" && text !== "" ? text : "(empty)";
    await saveTextFile(currentHost(), kLogFileName, content, "Log", "txt");
  } catch (failure) {
    toasts.push(errorText(failure), "error");
  }
}

function ResetData() {
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const reset = () => {
    setBusy(true);
    call("reset_app_data")
      .then(() => window.location.reload())
      .catch(() => {
        // A failed reset leaves the window as it was.
        setBusy(false);
        setAsking(false);
      });
  };
  if (!asking)
    return (
      <button type="button" data-action="reset-data" class="danger" onClick={() => setAsking(true)}>
        {t("settings.resetData")}
      </button>
    );
  return (
    <div class="reset-confirm" role="alertdialog" aria-label={t("settings.resetData")}>
      <p>{t("settings.resetConfirm")}</p>
      <button type="button" data-action="reset-confirm" class="danger" disabled={busy} onClick={reset}>
        {t("settings.resetData")}
      </button>
      <button type="button" data-action="reset-cancel" disabled={busy} onClick={() => setAsking(false)}>
        {t("common.cancel")}
      </button>
    </div>
  );
}

export function AdvancedSection({ info }: { info: AppInfo }) {
  const s = settings.state.value;
  const none = currentHost().kind === "none";
  return (
    <>
      <Choice
        name="heartbeat"
        label={t("settings.heartbeat")}
        tip={t("settings.heartbeatTip")}
        value={s.engine.heartbeatIntervalMs}
        options={[2, 3, 5, 8, 10].map((seconds) => ({ value: seconds * 1000, label: `${seconds} s` }))}
        onChange={(heartbeatIntervalMs) => setEngine({ heartbeatIntervalMs })}
      />
      <Toggle
        name="autoReconnect"
        label={t("settings.autoReconnect")}
        tip={t("settings.autoReconnectTip")}
        checked={s.engine.autoReconnect}
        onChange={(autoReconnect) => setEngine({ autoReconnect })}
      />
      <Toggle
        name="showSingleSource"
        label={t("settings.showSingleSource")}
        tip={t("settings.showSingleSourceTip")}
        checked={s.showSingleSource}
        onChange={(showSingleSource) => settings.set({ showSingleSource })}
      />
      <Row name="dataDir" label={t("settings.dataDir")} value={info.dataDir ?? kDash} />
      <div class="setting-buttons">
        <button type="button" data-action="export-log" title={t("settings.logHint")} disabled={none} onClick={() => void exportDiagnosticLog()}>
          {t("settings.exportLog")}
        </button>
        <ResetData />
      </div>
    </>
  );
}

export function AboutSection({ info }: { info: AppInfo }) {
  return (
    <>
      <UpdatePanel inBanner={false} />
      <Row name="version" label={t("settings.version")} value={info.appVersion ?? kDash} />
      <Row
        name="gt7Support"
        label={t("settings.gt7Support")}
        value={
          info.protocolSupport.length === 0
            ? kDash
            : info.protocolSupport.map((entry) => (
                <span key={entry.packet} class="badge" data-supported={entry.supported ? "yes" : "no"}>
                  {entry.packet} {entry.supported ? "✓" : "—"}
                </span>
              ))
        }
      />
      <Row
        name="carDb"
        label={t("settings.carDb")}
        value={info.carDatabaseVersion !== undefined && info.carCount !== undefined ? `${info.carDatabaseVersion} · ${info.carCount}` : kDash}
      />
      <Row name="channels" label={t("settings.channels")} value={info.channelCount !== undefined ? String(info.channelCount) : kDash} />
      <MoreOptions>
        <p class="about-privacy">{t("settings.privacy")}</p>
        <p class="about-rights">{t("settings.rights")}</p>
      </MoreOptions>
      <div class="setting-buttons">
        <SupportButton />
        <button type="button" data-action="terms" onClick={() => (termsReading.value = true)}>
          {t("terms.title")}
        </button>
      </div>
    </>
  );
}
