// The desk's live dashboard: one chosen screen of the current document (the driver's while
// following) drawn with `ScreenView`, scaled to the card's width, not in editor mode.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { ui } from "../../../app/ui_store";
import { kRegularScreens } from "../../../dashboard/document/types";
import { dashboardStore } from "../../../dashboard/live";
import { telemetry } from "../../../host";
import { currentLanguage, t } from "../../../i18n";
import { settings } from "../../../settings/current";
import type { RenderContext } from "../../../viewer/renderer";
import { ScreenView } from "../../../viewer/screen_view";
import { applyTheme } from "../../../viewer/themes";
import { deskScreen } from "./desk_laps";
import "../../../viewer/fonts";
import "../../../viewer/viewer.css";

const kDefaultCanvas = { width: 1920, height: 1080 };

const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

function useWidth(ref: { current: HTMLElement | null }): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => setWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver !== "function") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return width;
}

export function LiveScreen() {
  const doc = dashboardStore.doc.value;
  const game = dashboardStore.game.value;
  const current = settings.state.value;
  const chosen = deskScreen(current.engineerDesk.screen);
  const box = useRef<HTMLDivElement>(null);
  const width = useWidth(box);
  const theme = useMemo(() => applyTheme(doc?.theme), [doc?.theme]);
  const context = useMemo<RenderContext>(
    () => ({ units: current.units, lang: currentLanguage(), editor: false, theme: theme.key, bgScale: 1, game, reducedMotion: reducedMotion() }),
    [current.units, current.language, theme.key, game],
  );
  const canvas = doc?.canvas ?? kDefaultCanvas;
  const screen = chosen >= 0 ? doc?.screens[chosen] : undefined;
  const scale = width > 0 ? width / canvas.width : 0;
  const choose = (value: number) => settings.set({ engineerDesk: { ...settings.value.engineerDesk, screen: value } });
  return (
    <section class="card engineer-desk-live" data-part="desk-live">
      <h2>{t("engineer.desk.live")}</h2>
      <div class="remote-actions">
        <select aria-label={t("engineer.desk.live")} value={String(chosen)} onChange={(event) => choose(Number(event.currentTarget.value))}>
          <option value="-1">{t("engineer.desk.noScreen")}</option>
          {Array.from({ length: kRegularScreens }, (_, at) => (
            <option key={at} value={String(at)}>{`${at + 1} · ${doc?.screens[at]?.name ?? ""}`}</option>
          ))}
        </select>
        <button
          type="button"
          onClick={() => {
            if (chosen >= 0) ui.setScreen(chosen);
            ui.setPage("editor");
          }}
        >
          {t("engineer.desk.edit")}
        </button>
      </div>
      <div ref={box} class="engineer-desk-stage-box" style={{ height: screen && scale > 0 ? `${canvas.height * scale}px` : undefined }}>
        {screen && scale > 0 ? (
          <div
            class="engineer-desk-stage"
            style={{
              width: `${canvas.width}px`,
              height: `${canvas.height}px`,
              backgroundColor: screen.background || theme.palette.screen,
              transform: `scale(${scale})`,
            }}
          >
            <ScreenView screen={screen} context={context} theme={theme} store={telemetry} />
          </div>
        ) : (
          chosen < 0 && <p class="hint">{t("engineer.desk.screenHint")}</p>
        )}
      </div>
    </section>
  );
}
