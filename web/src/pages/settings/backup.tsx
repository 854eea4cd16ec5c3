// The backup and restore section: export, the preview of a chosen backup held by its token,
// restore with its two options, and the preview's discard on Cancel or when the page closes.
import { useEffect, useRef, useState } from "preact/hooks";

import { readRestoreReport, type RestoreReport } from "../../app/notices";
import { followingDriver } from "../../dashboard/document/follow";
import { call, currentHost } from "../../host";
import { isRecord } from "../../host/types";
import { backupText, currentLanguage } from "../../i18n";
import { backupWarnings, restoredText } from "../../app/backup_warnings";
import { type BackupPreview, readBackupPreview } from "./backup_preview";

type Message = { text: string; warning: boolean; report?: RestoreReport } | null;

const usable = () => currentHost().kind === "desktop" && !followingDriver.value;

export function BackupSection() {
  const lang = currentLanguage();
  const text = (name: string, values?: Record<string, string | number>) => backupText(lang, name, values);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const [preview, setPreview] = useState<BackupPreview | null>(null);
  const [recordings, setRecordings] = useState(true);
  const [replace, setReplace] = useState({ settings: false, dashboards: false });
  const held = useRef<string | null>(null);
  const running = useRef(false);
  const mounted = useRef(true);
  const body = useRef<HTMLDivElement>(null);

  // Leaving the page releases a held preview.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      const token = held.current;
      held.current = null;
      if (token !== null) call("backup_discard", { token }).catch(() => undefined);
    };
  }, []);

  if (!usable()) return <p class="settings-tip">{text("unavailable")}</p>;

  const action = async (step: () => Promise<void>, failure: string) => {
    if (running.current || !usable()) return;
    running.current = true;
    setBusy(true);
    setMessage({ text: text("working"), warning: false });
    try {
      await step();
    } catch {
      if (mounted.current) setMessage({ text: text(failure), warning: true });
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const exportBackup = () =>
    action(async () => {
      const answer = await call("backup_export", { includeRecordings: recordings });
      setMessage(isRecord(answer) && answer.saved === true ? { text: text("exported"), warning: false } : null);
    }, "exportFailed");

  const choose = () =>
    action(async () => {
      const found = readBackupPreview(await call("backup_preview"));
      if (found === null) {
        setMessage(null);
        return;
      }
      const closed = !mounted.current || (body.current?.closest(".settings-body") as HTMLElement | null)?.hidden === true;
      if (closed) {
        await call("backup_discard", { token: found.token }).catch(() => undefined);
        if (mounted.current) setMessage(null);
        return;
      }
      held.current = found.token;
      setPreview(found);
      setReplace({ settings: false, dashboards: false });
      setMessage(null);
    }, "previewFailed");

  const restore = () =>
    action(async () => {
      const token = held.current;
      if (token === null) return;
      // The token is spent whatever the answer: a failed restore needs the file again.
      held.current = null;
      setPreview(null);
      const report = readRestoreReport(JSON.stringify((await call("backup_restore", { token, options: replace })) ?? null));
      setMessage(
        report === null
          ? null
          : {
              text: restoredText(lang, report),
              warning: false,
              report,
            },
      );
    }, "restoreFailed");

  const cancel = () =>
    action(async () => {
      const token = held.current;
      if (token === null) return;
      await call("backup_discard", { token });
      held.current = null;
      setPreview(null);
      setMessage(null);
    }, "discardFailed");

  const locked = busy || preview !== null;
  return (
    <div class="backup-section" ref={body}>
      <p class="settings-tip">{text("stopWarning")}</p>
      <p class="settings-tip">{text("addressWarning")}</p>
      <label class="setting toggle" data-setting="includeRecordings">
        <input type="checkbox" checked={recordings} disabled={locked} onChange={(event) => setRecordings(event.currentTarget.checked)} />
        <span>{text("includeRecordings")}</span>
      </label>
      <div class="backup-actions">
        <button type="button" data-action="export" disabled={locked} onClick={() => void exportBackup()}>
          {text("export")}
        </button>
        <button type="button" data-action="choose" disabled={locked} onClick={() => void choose()}>
          {text("choose")}
        </button>
      </div>
      {message !== null && (
        <div class="backup-message" role="status">
          <p class={message.warning ? "banner warning" : undefined}>{message.text}</p>
          {message.report && message.report.setupsAdded > 0 && <p>{text("setups", { count: message.report.setupsAdded })}</p>}
          {message.report &&
            backupWarnings(message.report.warnings, lang, true).map((warning, at) => (
              <p key={at} class="banner warning">
                {warning}
              </p>
            ))}
        </div>
      )}
      {preview !== null && (
        <div class="backup-preview" data-preview="">
          <h5>{text("preview")}</h5>
          <p>{text("counts", preview.counts)}</p>
          <p>{text("setups", { count: preview.counts.setups })}</p>
          <p>{text("files", preview.counts)}</p>
          <p>{text("conflicts", { count: preview.conflictingSessions })}</p>
          {backupWarnings(preview.warnings, lang, true).map((warning, at) => (
            <p key={at} class="banner warning">
              {warning}
            </p>
          ))}
          <p>{text("description")}</p>
          <label class="setting toggle" data-setting="replaceSettings">
            <input
              type="checkbox"
              checked={replace.settings}
              disabled={busy || preview.counts.settings === 0}
              onChange={(event) => setReplace({ ...replace, settings: event.currentTarget.checked })}
            />
            <span>{text("settings")}</span>
          </label>
          <label class="setting toggle" data-setting="replaceDashboards">
            <input
              type="checkbox"
              checked={replace.dashboards}
              disabled={busy || preview.counts.dashboards === 0}
              onChange={(event) => setReplace({ ...replace, dashboards: event.currentTarget.checked })}
            />
            <span>{text("dashboards")}</span>
          </label>
          <div class="backup-actions">
            <button type="button" data-action="restore" disabled={busy} onClick={() => void restore()}>
              {text("restore")}
            </button>
            <button type="button" data-action="cancel" disabled={busy} onClick={() => void cancel()}>
              {text("cancel")}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
