// The sharing card (driver side) and the connection card (engineer side).
import { useState } from "preact/hooks";

import { toasts } from "../../app/stores";
import { call } from "../../host";
import { t } from "../../i18n";
import { failureText, linkErrorText } from "../../remote/link_error";
import { pathBadge } from "../../remote/path_badge";
import type { RemoteStore } from "../../remote/store";
import { settings } from "../../settings/current";

const kNameLimit = 40;

const mapped = (failure: unknown) => linkErrorText(failureText(failure), t);

export function NameField() {
  const remote = settings.value.remote;
  return (
    <label class="remote-field">
      <span>{t("remote.name")}</span>
      <input
        type="text"
        maxLength={kNameLimit}
        placeholder={t("remote.namePlaceholder")}
        value={remote.name}
        onInput={(event) => settings.set({ remote: { ...settings.value.remote, name: event.currentTarget.value.slice(0, kNameLimit) } })}
      />
    </label>
  );
}

export function PathBadgeView({ path }: { path: string }) {
  const badge = pathBadge(path, t);
  if (!badge) return null;
  return (
    <span class="remote-path" data-path={badge.kind} title={badge.hint}>
      {badge.label}
    </span>
  );
}

export function SharingCard({ store }: { store: RemoteStore }) {
  const status = store.status.value;
  const [starting, setStarting] = useState(false);
  const start = async () => {
    setStarting(true);
    try {
      await call("remote_share_start", { name: settings.value.remote.name });
      await store.askStatus();
      store.sendDriverState();
    } catch (failure) {
      toasts.push(mapped(failure), "error");
    } finally {
      setStarting(false);
    }
  };
  const stop = () => void call("remote_share_stop").catch((failure) => toasts.push(mapped(failure), "error"));
  const copy = async (code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      toasts.push(t("remote.copied"), "success");
    } catch {
      toasts.push(t("remote.copyManually"), "warning");
    }
  };
  return (
    <section class="card remote-card" data-card="share">
      <h2 title={t("remote.share.help")}>{t("remote.share.title")}</h2>
      <p class="lead">{t("remote.share.lead")}</p>
      {status.role === "sharing" ? (
        <>
          <label class="remote-field">
            <span>{t("remote.share.code")}</span>
            <textarea readOnly rows={3} value={status.code} onFocus={(event) => event.currentTarget.select()} />
          </label>
          <div class="remote-actions">
            <button type="button" data-action="copy" onClick={() => void copy(status.code)}>
              {t("remote.share.copy")}
            </button>
            <button type="button" data-action="stop-sharing" onClick={stop}>
              {t("remote.share.stop")}
            </button>
          </div>
          <h3>{t("remote.share.engineers")}</h3>
          {status.engineers.length === 0 ? (
            <p class="hint">{t("remote.share.waiting")}</p>
          ) : (
            <ul class="remote-engineers">
              {status.engineers.map((engineer) => (
                <li key={engineer.id}>
                  <span>{engineer.name.trim() === "" ? t("remote.engineer") : engineer.name}</span> <PathBadgeView path={engineer.path} />
                </li>
              ))}
            </ul>
          )}
          <label class="switch-row">
            <input
              type="checkbox"
              checked={settings.value.remote.beep}
              onChange={(event) => settings.set({ remote: { ...settings.value.remote, beep: event.currentTarget.checked } })}
            />
            <span>{t("remote.beep")}</span>
          </label>
        </>
      ) : (
        <>
          <NameField />
          <button type="button" data-action="share" disabled={starting || status.role === "engineer"} onClick={() => void start()}>
            {starting ? t("remote.share.starting") : t("remote.share.start")}
          </button>
        </>
      )}
    </section>
  );
}

export function ConnectionCard({ store }: { store: RemoteStore }) {
  const sharing = store.status.value.role === "sharing";
  const [code, setCode] = useState("");
  const [connecting, setConnecting] = useState(false);
  const connect = async () => {
    setConnecting(true);
    const ok = await store.connect(code);
    setConnecting(false);
    if (ok) setCode("");
  };
  return (
    <section class="card remote-card" data-card="connect">
      <h2 title={t("remote.connect.help")}>{t("remote.connect.title")}</h2>
      <p class="lead">{t("remote.connect.lead")}</p>
      <NameField />
      <label class="remote-field">
        <span>{t("remote.connect.code")}</span>
        <textarea rows={3} placeholder={t("remote.connect.codePlaceholder")} value={code} onInput={(event) => setCode(event.currentTarget.value)} />
      </label>
      <button type="button" data-action="connect-driver" disabled={connecting || code.trim() === "" || sharing} onClick={() => void connect()}>
        {connecting ? t("remote.connect.connecting") : t("remote.connect.go")}
      </button>
      {sharing && <p class="hint">{t("remote.connect.stopSharingFirst")}</p>}
    </section>
  );
}
