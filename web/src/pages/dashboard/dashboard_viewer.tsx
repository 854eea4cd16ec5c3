// `DashboardViewer`: the dashboard page. One regular screen of the current document, scaled
// to the window, with the on-screen controls, the status line, the replay bar and the alerts.
import { Maximize, Minimize } from "lucide-preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { DetachButton, Navigation } from "../../app/top_bar";
import { ui } from "../../app/ui_store";
import { thisWindowMode } from "../../app/window_mode";
import { dashboardStore } from "../../dashboard/live";
import { telemetry } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { settings } from "../../settings/current";
import { AlertOverlay } from "./alert_overlay";
import { setChannelTextGame } from "../../viewer/channel_text";
import { holdScreen, isFullscreen, isPhone, setFullscreen } from "./device";
import { Floating } from "./floating";
import { fillFactors, landscape, stageScale, stretchCanvas, stretchScreen, type Size } from "../../viewer/geometry";
import { classifyPress, keyAction, stepScreen, type Press } from "./gestures";
import type { RenderContext } from "../../viewer/renderer";
import "../../viewer/fonts";
import "../../viewer/viewer.css";
import { readReplay } from "./replay";
import { ReplayBar } from "./replay_bar";
import { rotatedDocument } from "../../viewer/rotated";
import { ScreenView } from "../../viewer/screen_view";
import { kStatusBandPx, StatusLines } from "../../viewer/status_lines";
import { applyTheme, publishPalette } from "../../viewer/themes";
import { kRegularScreens } from "../../dashboard/document/types";

const kDefaultCanvas = { width: 1920, height: 1080 };

function usePageSize(ref: { current: HTMLElement | null }): Size | undefined {
  const [size, setSize] = useState<Size | undefined>(undefined);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      setSize((before) => (before && before.width === next.width && before.height === next.height ? before : next.width > 0 ? next : before));
    };
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : undefined;
    observer?.observe(element);
    window.addEventListener("resize", measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, []);
  return size;
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function typing(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.tagName !== "string") return false;
  return element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.tagName === "SELECT" || element.isContentEditable;
}

// Controls shown by activity: a tap toggles them for 4,000 ms, a mouse movement shows them
// for 2,200 ms.
function useActivity(): [boolean, (ms: number) => void, () => void] {
  const [active, setActive] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = (ms: number) => {
    setActive(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setActive(false), ms);
  };
  const toggle = () => {
    if (active) {
      clearTimeout(timer.current);
      setActive(false);
    } else show(4000);
  };
  useEffect(() => () => clearTimeout(timer.current), []);
  return [active, show, toggle];
}

export function DashboardViewer() {
  const pageRef = useRef<HTMLDivElement>(null);
  const page = usePageSize(pageRef);
  const doc = dashboardStore.doc.value;
  const game = dashboardStore.game.value;
  const current = settings.state.value;
  const screenIndex = Math.min(kRegularScreens - 1, Math.max(0, ui.screen.value));
  const [active, showControls, toggleControls] = useActivity();
  const [fullscreen, setFullscreenState] = useState(false);
  const [nameShown, setNameShown] = useState(false);
  const firstScreen = useRef(true);
  const press = useRef<Press | undefined>(undefined);
  const phone = isPhone();
  const pane = thisWindowMode().kind === "pane";

  const theme = useMemo(() => applyTheme(doc?.theme), [doc?.theme]);
  useEffect(() => publishPalette(theme.palette, document.documentElement.style), [theme]);
  useEffect(() => setChannelTextGame(game), [game]);
  useEffect(() => holdScreen(), []);
  useEffect(() => {
    isFullscreen().then(setFullscreenState, () => setFullscreenState(false));
  }, []);

  // While a status line shows (waiting, demo data, replay) the stage leaves it a band of its
  // own at the bottom: the line covered the widgets' bottom edge.
  const [statusShown, setStatusShown] = useState(false);
  const band = statusShown && page ? Math.min(kStatusBandPx, page.height / 4) : 0;
  const fitted = page && band > 0 ? { width: page.width, height: page.height - band } : page;
  const canvas = doc?.canvas ?? kDefaultCanvas;
  const adapt = current.viewerRotate === "adapt" && page !== undefined && landscape(page) !== landscape(canvas);
  const shownDoc = doc && adapt ? rotatedDocument(doc) : doc;
  const baseCanvas = shownDoc?.canvas ?? canvas;
  const factors = fillFactors(baseCanvas, fitted, current.viewerFit);
  const rawScreen = shownDoc?.screens[screenIndex];
  const screen = useMemo(() => (rawScreen ? stretchScreen(rawScreen, factors) : undefined), [rawScreen, factors.x, factors.y]);
  const stage = stretchCanvas(baseCanvas, factors);
  const scale = stageScale(stage, fitted);

  const context = useMemo<RenderContext>(
    () => ({ units: current.units, lang: currentLanguage(), editor: false, theme: theme.key, bgScale: 1, game, reducedMotion: reducedMotion() }),
    [current.units, current.language, theme.key, game],
  );

  // The window remembers the screen as `lastScreen` (app/window_effects.ts).
  const selectScreen = (next: number) => ui.setScreen(next);
  const toggleFullscreen = (on = !fullscreen) => {
    setFullscreen(on).then(setFullscreenState, () => undefined);
  };

  useEffect(() => {
    if (firstScreen.current) {
      firstScreen.current = false;
      return undefined;
    }
    setNameShown(true);
    const timer = setTimeout(() => setNameShown(false), 1100);
    return () => clearTimeout(timer);
  }, [screenIndex]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (typing(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
      const action = keyAction(event.key, settings.value.shortcuts, ui.screen.value);
      if (!action) return;
      if (action.kind === "screen") selectScreen(action.screen);
      else if (action.kind === "fullscreen") toggleFullscreen();
      else toggleFullscreen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const onPointerDown = (event: PointerEvent) => {
    if (event.pointerType === "mouse") return;
    press.current = { x: event.clientX, y: event.clientY, at: event.timeStamp };
  };
  const onPointerUp = (event: PointerEvent) => {
    const start = press.current;
    press.current = undefined;
    if (!start) return;
    const gesture = classifyPress(start, { x: event.clientX, y: event.clientY, at: event.timeStamp }, pageRef.current?.clientWidth ?? window.innerWidth);
    if (gesture === "tap") toggleControls();
    else if (gesture) selectScreen(stepScreen(ui.screen.value, gesture));
  };

  const background = screen?.background || theme.palette.screen;
  const replay = readReplay(telemetry.status);
  const touch = phone || (typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches);
  const nav = current.viewerNav;
  const rotateHint = phone && page !== undefined && !landscape(page) && landscape(canvas) && current.viewerRotate === "keep";

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the pointer only wakes the viewer controls, which the keyboard reaches on their own
    <div
      ref={pageRef}
      class={`viewer${active ? " viewer-active" : ""}`}
      style={{ backgroundColor: background }}
      onPointerDown={onPointerDown}
      onPointerUp={onPointerUp}
      onMouseMove={(event) => {
        if ((event as MouseEvent & { sourceCapabilities?: { firesTouchEvents?: boolean } }).sourceCapabilities?.firesTouchEvents) return;
        showControls(2200);
      }}
    >
      {doc && (
        <div
          class="viewer-stage"
          style={{
            width: `${stage.width}px`,
            height: `${stage.height}px`,
            backgroundColor: background,
            top: band > 0 ? `calc(50% - ${band / 2}px)` : undefined,
            transform: `translate(-50%, -50%) scale(${scale})`,
          }}
        >
          {screen && <ScreenView screen={screen} context={context} theme={theme} store={telemetry} />}
        </div>
      )}
      {doc && screen && screen.nodes.length === 0 && <div class="viewer-empty">{t("viewer.noScreen")}</div>}
      <StatusLines onShown={setStatusShown} />
      {nameShown && screen && <div class="viewer-screen-name">{screen.name}</div>}
      {rotateHint && <div class="viewer-rotate">{t("viewer.rotate")}</div>}
      <Floating posKey="viewer.screens" className={`viewer-controls${active ? " shown" : ""}`}>
        <nav class="viewer-chips" aria-label={t("viewer.nav")}>
          {[0, 1, 2, 3].map((at) => (
            <button
              key={at}
              type="button"
              class="chip"
              aria-current={at === screenIndex ? "true" : undefined}
              title={shownDoc?.screens[at]?.name ?? ""}
              onClick={() => selectScreen(at)}
            >
              {at + 1}
            </button>
          ))}
        </nav>
        {nav === "hidden" && (
          <>
            <button type="button" onClick={() => ui.setPage("editor")}>
              {t("nav.short.editor")}
            </button>
            <button type="button" onClick={() => ui.setPage("settings")}>
              {t("nav.short.settings")}
            </button>
          </>
        )}
        <DetachButton page="dashboard" pane={pane} />
        {!phone && (
          <button type="button" class="viewer-fullscreen" aria-pressed={fullscreen} onClick={() => toggleFullscreen()}>
            {fullscreen ? <Minimize size={16} aria-hidden="true" /> : <Maximize size={16} aria-hidden="true" />}
            {t(fullscreen ? "viewer.exit" : "editor.fullscreen")}
          </button>
        )}
        <span class="viewer-hint">{t(touch ? "viewer.touchHint" : "viewer.hint")}</span>
      </Floating>
      {nav !== "hidden" && (
        <Floating posKey="viewer.nav" className={`viewer-page-bar viewer-nav-${nav}${active ? " shown" : ""}`}>
          <Navigation />
        </Floating>
      )}
      {replay && active && <ReplayBar />}
      {doc && <AlertOverlay alerts={doc.alerts} game={game} />}
    </div>
  );
}
