// The page's header buttons: recording, opening a recording, import, the download of a followed
// driver's page, the comparison and, in technical mode, the storage figure.
import { ui } from "../../app/ui_store";
import { currentHost, engineCommand } from "../../host";
import { t } from "../../i18n";
import { storageSizeText } from "./format";
import { useRecordState } from "./live";

export interface HeaderProps {
  following: boolean;
  technical: boolean;
  recordingsBytes: number;
  // Whether some listed row has laps (the download offer).
  downloadable: boolean;
  // The running download's label, or null.
  progress: string | null;
  openRecording: () => void;
  importFile: () => void;
  downloadAll: () => void;
}

export function SessionsHeader({ following, technical, recordingsBytes, downloadable, progress, openRecording, importFile, downloadAll }: HeaderProps) {
  const record = useRecordState();
  return (
    <header class="sessions-header">
      <h2>{t("sessions.title")}</h2>
      <div class="sessions-header-buttons">
        {record.recording ? (
          <button type="button" class="danger" data-action="stop-recording" onClick={() => engineCommand({ type: "stopRecording" })}>
            {t("sessions.stopRecord")}
          </button>
        ) : (
          <button type="button" data-action="record" disabled={!record.canRecord} title={t("sessions.recordTip")} onClick={() => engineCommand({ type: "startRecording" })}>
            {t("sessions.record")}
          </button>
        )}
        {currentHost().native && (
          <button type="button" data-action="open-recording" onClick={openRecording}>
            {t("sessions.openFile")}
          </button>
        )}
        {!following && (
          <button type="button" data-action="import" title={t("share.importTip")} onClick={importFile}>
            {t("share.import")}
          </button>
        )}
        {following && downloadable && (
          <button type="button" data-action="download-all" disabled={progress !== null} onClick={downloadAll}>
            {progress?.includes("/") ? t("bench.copying", { n: progress }) : t("bench.copyAll")}
          </button>
        )}
        <button type="button" data-action="compare-laps" title={t("sessions.compareTip")} onClick={() => ui.openAnalysis({ tab: "compare", compare: null })}>
          {t("compare.title")}
        </button>
        {technical && <span class="sessions-storage">{t("sessions.storage", { size: storageSizeText(recordingsBytes) })}</span>}
      </div>
    </header>
  );
}
