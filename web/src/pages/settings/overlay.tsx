// The overlay section: the overlay server's switch, the screen it shows, the opacities and
// the addresses for OBS, for phones (with the access key) and for single widgets.
import { useEffect, useRef, useState } from "preact/hooks";

import { dashboardStore } from "../../dashboard/live";
import type { WidgetNode } from "../../dashboard/document/types";
import { toasts } from "../../app/stores";
import { call } from "../../host";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import type { AppSettings } from "../../settings/defaults";
import { Choice } from "./controls";
import { kStopped, newAccessKey, obsAddress, phoneAddress, readOverlayStatus, type ServerState, validAccessKey, widgetAddress } from "./overlay_addresses";

// Copies a text and says whether the clipboard took it.
export async function copyText(text: string): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
    toasts.push(t("overlay.copied"), "success");
  } catch {
    toasts.push(t("remote.copyManually"), "warning");
  }
}

// The screens the server can show: 1, 2, 3, 4 and 6 (5 is the game overlay's).
const kScreens = [0, 1, 2, 3, 5];
const kOpacities = Array.from({ length: 21 }, (_, at) => at * 5);

const setOverlay = (patch: Partial<AppSettings["overlay"]>) => settings.set({ overlay: { ...settings.value.overlay, ...patch } });

function startParams(overlay: AppSettings["overlay"]): { lanKey: string } | undefined {
  return overlay.phone && validAccessKey(overlay.phoneKey) ? { lanKey: overlay.phoneKey } : undefined;
}

// The widgets a screen shows on their own: the visible top-level ones.
export function ownWidgets(nodes: readonly WidgetNode[]): WidgetNode[] {
  return nodes.filter((node) => node.parentId === null && !node.hidden);
}

const widgetName = (node: WidgetNode) => (node.name.trim() !== "" ? node.name : node.type);

export function OverlaySection() {
  const s = settings.state.value.overlay;
  const [server, setServer] = useState<ServerState>(kStopped);
  const [busy, setBusy] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    call("overlay_status")
      .then((answer) => live.current && setServer(readOverlayStatus(answer)))
      .catch(() => live.current && setServer(kStopped));
    return () => {
      live.current = false;
    };
  }, []);

  const running = server.port !== null;
  const start = async (overlay: AppSettings["overlay"]): Promise<boolean> => {
    try {
      const state = readOverlayStatus(await call("overlay_start", startParams(overlay)));
      if (live.current) setServer(state);
      if (overlay.phone && state.lanIp === null) toasts.push(t("overlay.section.noNetwork"), "warning");
      return true;
    } catch {
      toasts.push(t("overlay.section.failed"), "error");
      return false;
    }
  };
  const run = async (step: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await step();
    } finally {
      if (live.current) setBusy(false);
    }
  };

  const switchServer = (on: boolean) =>
    run(async () => {
      if (on) {
        if (await start(settings.value.overlay)) setOverlay({ enabled: true });
        return;
      }
      try {
        await call("overlay_stop");
        if (live.current) setServer(kStopped);
        setOverlay({ enabled: false });
      } catch {
        toasts.push(t("overlay.section.failed"), "error");
      }
    });
  // The phone page and "Change the link" restart the server with the new settings; a failed
  // start keeps the stored ones.
  const restartWith = (patch: Partial<AppSettings["overlay"]>) =>
    run(async () => {
      const next = { ...settings.value.overlay, ...patch };
      if (await start(next)) setOverlay(patch);
    });
  const switchPhone = (on: boolean) => {
    const key = settings.value.overlay.phoneKey;
    restartWith(on ? { phone: true, phoneKey: validAccessKey(key) ? key : newAccessKey() } : { phone: false });
  };

  const doc = dashboardStore.doc.value;
  const screenOption = (at: number) => ({ value: at, label: `${at + 1} · ${doc?.screens[at]?.name ?? ""}`.trim() });
  const widgetScreen = s.screen >= 0 ? s.screen : Math.min(Math.max(settings.state.value.lastScreen, 0), 3);
  const widgets = ownWidgets(doc?.screens[widgetScreen]?.nodes ?? []);
  const port = server.port;
  const phone = port !== null && s.phone && server.lanIp !== null && validAccessKey(s.phoneKey) ? phoneAddress(server.lanIp, port, s.screen, s.phoneKey) : null;

  return (
    <>
      <p class="settings-tip">{t("overlay.hint")}</p>
      <label class="setting toggle" data-setting="overlayEnabled">
        <input type="checkbox" checked={s.enabled && running} disabled={busy} onChange={(event) => switchServer(event.currentTarget.checked)} />
        <span>{t("overlay.section.turnOn")}</span>
      </label>
      {port !== null && (
        <>
          <Choice
            name="overlayScreen"
            label={t("overlay.section.screen")}
            value={s.screen}
            options={[{ value: -1, label: t("overlay.section.appScreen") }, ...kScreens.map(screenOption)]}
            onChange={(screen) => setOverlay({ screen })}
          />
          <Choice
            name="overlayGameOpacity"
            label={t("overlay.game.opacity")}
            value={Math.round(s.gameOpacity * 20) * 5}
            options={kOpacities.map((value) => ({ value, label: `${value} %` }))}
            onChange={(value) => setOverlay({ gameOpacity: value / 100 })}
          />
          <Choice
            name="overlayBgOpacity"
            label={t("overlay.section.bgOpacity")}
            value={Math.round(s.bgOpacity * 20) * 5}
            options={kOpacities.map((value) => ({ value, label: `${value} %` }))}
            onChange={(value) => setOverlay({ bgOpacity: value / 100 })}
          />
          <div class="setting overlay-address" data-address="obs">
            <span>{t("overlay.obs")}</span>
            <code>{obsAddress(port, s.screen)}</code>
            <button type="button" onClick={() => void copyText(obsAddress(port, s.screen))}>
              {t("overlay.section.copy")}
            </button>
          </div>
          <fieldset class="overlay-phone">
            <legend>{t("overlay.section.phoneTitle")}</legend>
            <label class="setting toggle" data-setting="overlayPhone">
              <input type="checkbox" checked={s.phone} disabled={busy} onChange={(event) => switchPhone(event.currentTarget.checked)} />
              <span>{t("overlay.section.phone")}</span>
            </label>
            {phone !== null && (
              <>
                <div class="setting overlay-address" data-address="phone">
                  <code>{phone}</code>
                  <button type="button" onClick={() => void copyText(phone)}>
                    {t("overlay.section.copy")}
                  </button>
                </div>
                <p class="settings-tip">{t("overlay.phone.hint")}</p>
                <p class="settings-tip">{t("overlay.phone.private")}</p>
                <button type="button" data-action="newLink" disabled={busy} onClick={() => restartWith({ phoneKey: newAccessKey() })}>
                  {t("overlay.section.newLink")}
                </button>
              </>
            )}
          </fieldset>
          <fieldset class="overlay-widgets">
            <legend>{t("overlay.section.widgets")}</legend>
            {widgets.length === 0 ? (
              <p class="settings-tip">{t("overlay.noWidgets")}</p>
            ) : (
              <>
                <ul>
                  {widgets.map((node) => (
                    <li key={node.id} data-widget={node.id}>
                      <span>{widgetName(node)}</span> <span>{`${Math.round(node.width)}×${Math.round(node.height)}`}</span>{" "}
                      <button type="button" onClick={() => void copyText(widgetAddress(port, widgetScreen, node.id))}>
                        {t("overlay.section.copyWidget", { name: widgetName(node) })}
                      </button>
                    </li>
                  ))}
                </ul>
                <button
                  type="button"
                  data-action="copyAll"
                  onClick={() => void copyText(widgets.map((node) => `${widgetName(node)}\t${widgetAddress(port, widgetScreen, node.id)}`).join("\n"))}
                >
                  {t("overlay.copyAll")}
                </button>
              </>
            )}
          </fieldset>
        </>
      )}
    </>
  );
}
