// The bars above the two overlay screens: the game overlay's buttons in the desktop app, and
// the stream overlay's OBS address.
import { useEffect, useState } from "preact/hooks";

import { toasts } from "../../app/stores";
import { ui } from "../../app/ui_store";
import { dashboardStore } from "../../dashboard/live";
import { call, currentHost, onOverlay } from "../../host";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { gameBarControls, obsAddress, type OverlayState, readOverlayState } from "./bars";
import { saveNow, saveNowSettled } from "./run";

const ignore = () => undefined;

export function GameOverlayBar({ phone }: { phone: boolean }) {
  const [state, setState] = useState<OverlayState>({ shown: false, editing: false });
  const controls = gameBarControls(currentHost().kind, phone);
  const shortcuts = settings.state.value.shortcuts;
  useEffect(() => {
    if (!controls) return undefined;
    call("overlay_state").then((value) => setState((before) => readOverlayState(value, before)), ignore);
    return onOverlay((payload: unknown) => {
      setState((before) => {
        const next = readOverlayState(payload, before);
        // The overlay's edit mode saves the same document: a pending save of ours must land
        // first, or it would overwrite what the overlay saves.
        if (next.editing && !before.editing && dashboardStore.dirty.value) saveNow();
        return next;
      });
    });
  }, [controls]);
  if (!controls) {
    return (
      <div class="ed-bar" data-bar="game">
        <strong>{t("overlay.game.title")}</strong>
        <span>{t("overlay.game.desktopOnly")}</span>
      </div>
    );
  }
  const show = (shown: boolean) => {
    call("overlay_show", { shown }).then(() => {
      if (shown) toasts.push(t("overlay.game.applied", { key: shortcuts.overlayToggle }), "info");
    }, ignore);
  };
  const edit = () => {
    const editing = !state.editing;
    const ask = () => call("overlay_edit", { editing }).catch(ignore);
    if (editing) void saveNowSettled().then(ask);
    else void ask();
  };
  return (
    <div class="ed-bar" data-bar="game">
      <strong>{t("overlay.game.title")}</strong>
      <span>{t("overlay.game.hint", { toggle: shortcuts.overlayToggle, edit: shortcuts.overlayEdit })}</span>
      <span class="ed-bar-buttons">
        {state.shown ? (
          <button type="button" data-action="overlay-stop" onClick={() => show(false)}>
            {t("overlay.game.stop")}
          </button>
        ) : (
          <button type="button" data-action="overlay-apply" onClick={() => show(true)}>
            {t("overlay.game.apply")}
          </button>
        )}
        <button type="button" class="primary" data-action="overlay-edit" onClick={edit}>
          {t(state.editing ? "overlay.game.done" : "overlay.game.edit")}
        </button>
      </span>
    </div>
  );
}

export function StreamOverlayBar() {
  const enabled = settings.state.value.overlay.enabled;
  const [address, setAddress] = useState<string | undefined>(undefined);
  useEffect(() => {
    setAddress(undefined);
    if (!enabled || currentHost().kind === "none") return undefined;
    let live = true;
    call("overlay_status").then(
      (status) => {
        if (live) setAddress(obsAddress(status));
      },
      () => {
        if (live) setAddress(undefined);
      },
    );
    return () => {
      live = false;
    };
  }, [enabled]);
  const copy = (text: string) => {
    try {
      navigator.clipboard?.writeText(text).then(() => toasts.push(t("overlay.copied"), "success"), ignore);
    } catch {
      // refused
    }
  };
  return (
    <div class="ed-bar" data-bar="stream">
      <strong>{t("overlay.stream.title")}</strong>
      <span>{t(enabled ? "overlay.stream.hint" : "overlay.stream.off")}</span>
      <span class="ed-bar-buttons">
        {address !== undefined ? (
          <button type="button" class="primary" data-action="obs-copy" data-address={address} onClick={() => copy(address)}>
            {t("overlay.stream.copy")}
          </button>
        ) : (
          <button type="button" data-action="open-settings" onClick={() => ui.setPage("settings")}>
            {t("overlay.stream.settings")}
          </button>
        )}
      </span>
    </div>
  );
}
