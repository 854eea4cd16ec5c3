// The engineer's layout while following: the link's head, messages to the driver, the driver's
// screen, the session controls, the timing tower and the desk (a chunk of its own).
import { useEffect, useState } from "preact/hooks";

import { lazyModule } from "../../app/lazy_module";
import { toasts } from "../../app/stores";
import { ui } from "../../app/ui_store";
import { dashboardStore } from "../../dashboard/live";
import { call, engineCommand, telemetry } from "../../host";
import { t } from "../../i18n";
import { failureText, linkErrorText } from "../../remote/link_error";
import type { RemoteStore } from "../../remote/store";
import { settings } from "../../settings/current";
import { bannerText, type BannerKind } from "../overlay/banner";
import { PathBadgeView } from "./cards";
import { TimingTower } from "./tower_view";

const desk = lazyModule(() => import("./desk/desk"));

export const kPresets: readonly { key: string; kind: BannerKind }[] = [
  { key: "remote.preset.box", kind: "box" },
  { key: "remote.preset.push", kind: "push" },
  { key: "remote.preset.fuel", kind: "fuel" },
  { key: "remote.preset.tyres", kind: "tyres" },
  { key: "remote.preset.lastLap", kind: "info" },
  { key: "remote.preset.gap", kind: "info" },
];

export function FollowingLayout({ store }: { store: RemoteStore }) {
  const Desk = desk()?.default;
  const status = store.status.value;
  if (status.role !== "engineer") return null;
  const connected = status.state === "connected";
  const name = status.driver.trim() === "" ? t("remote.driver") : status.driver;
  const state = connected
    ? t("remote.state.connected")
    : status.error !== undefined
      ? linkErrorText(status.error, t)
      : t(status.state === "reconnecting" ? "remote.state.reconnecting" : "remote.state.connecting");
  return (
    <div class="engineer-following">
      <section class="card engineer-head">
        <h2>{t("remote.following", { name })}</h2>
        <p class="engineer-state" data-state={status.state}>
          {state} {connected && <PathBadgeView path={status.path} />}
        </p>
        <div class="remote-actions">
          <button type="button" onClick={() => ui.setPage("dashboard")}>
            {t("remote.openDashboard")}
          </button>
          <button type="button" data-action="disconnect" onClick={() => void store.disconnect()}>
            {t("remote.disconnect")}
          </button>
        </div>
      </section>
      <Messages store={store} connected={connected} />
      <DriverScreen store={store} connected={connected} />
      <TimingTower />
      {Desk && <Desk />}
    </div>
  );
}

function Messages({ store, connected }: { store: RemoteStore; connected: boolean }) {
  const [text, setText] = useState("");
  const send = async () => {
    if (await store.sendMessage(text, "info")) setText("");
  };
  return (
    <section class="card engineer-messages">
      <h2>{t("remote.messages")}</h2>
      <div class="engineer-presets">
        {kPresets.map((preset) => (
          <button type="button" key={preset.key} data-preset={preset.kind} disabled={!connected} onClick={() => void store.sendMessage(t(preset.key), preset.kind)}>
            {t(preset.key)}
          </button>
        ))}
      </div>
      <form
        class="engineer-free-text"
        onSubmit={(event) => {
          event.preventDefault();
          void send();
        }}
      >
        <input
          type="text"
          maxLength={140}
          placeholder={t("remote.freeText")}
          value={text}
          disabled={!connected}
          onInput={(event) => setText(bannerText(event.currentTarget.value))}
        />
        <button type="submit" disabled={!connected || text.trim() === ""}>
          {t("remote.send")}
        </button>
      </form>
    </section>
  );
}

function DriverScreen({ store, connected }: { store: RemoteStore; connected: boolean }) {
  const doc = dashboardStore.doc.value;
  const driverScreen = store.driver.value.screen;
  const [status, setStatus] = useState(() => telemetry.status);
  useEffect(() => telemetry.subscribe("status", () => setStatus(telemetry.status)), []);
  const fail = (failure: unknown) => toasts.push(linkErrorText(failureText(failure), t), "error");
  const recording = status?.recording === true;
  const live = status?.source === "live";
  return (
    <section class="card engineer-screen">
      <h2>{t("remote.driverScreen")}</h2>
      <div class="engineer-chips">
        {(doc?.screens ?? []).slice(0, 4).map((screen, index) => (
          <button
            type="button"
            key={screen.id}
            data-current={index === driverScreen ? "1" : undefined}
            disabled={!connected}
            onClick={() => void call("remote_screen", { screen: index }).catch(fail)}
          >
            {`${index + 1}. ${screen.name}`}
          </button>
        ))}
      </div>
      <label class="switch-row">
        <input
          type="checkbox"
          checked={settings.value.remote.followScreen}
          onChange={(event) => settings.set({ remote: { ...settings.value.remote, followScreen: event.currentTarget.checked } })}
        />
        <span>{t("remote.followScreen")}</span>
      </label>
      <h3>{t("remote.session")}</h3>
      <div class="remote-actions">
        <button type="button" disabled={!connected} onClick={() => engineCommand({ type: "resetSession" })}>
          {t("remote.resetSession")}
        </button>
        <button type="button" disabled={!connected || (!recording && !live)} onClick={() => engineCommand({ type: recording ? "stopRecording" : "startRecording" })}>
          {recording ? t("remote.stopRecording") : t("remote.startRecording")}
        </button>
      </div>
      <p class="hint">{t("remote.moreControls")}</p>
    </section>
  );
}
