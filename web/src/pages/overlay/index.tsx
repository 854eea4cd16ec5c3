// The overlay pages: one dashboard screen and nothing else, in the game overlay window (with the
// engineer's messages and the edit mode over the game), as a stream browser source and on a
// phone. Mounted on demand by the shell in overlay mode. It never writes settings and writes
// the document only on an edit release.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { dashboardStore } from "../../dashboard/live";
import { parseDashboard } from "../../dashboard/document";
import type { DashboardDocument } from "../../dashboard/document/types";
import { defaultDashboard, defaultScreenNames } from "../../dashboard/templates";
import { call, connectHost, onOverlay, onRemote, onSynced, saveDocument, telemetry } from "../../host";
import { isRecord } from "../../host/types";
import { currentLanguage } from "../../i18n";
import { settingsSaver } from "../../settings";
import { settings } from "../../settings/current";
import { setChannelTextGame } from "../../viewer/channel_text";
import type { RenderContext } from "../../viewer/renderer";
import { ScreenView } from "../../viewer/screen_view";
import { applyTheme, publishPalette } from "../../viewer/themes";
import "../../viewer/fonts";
import "../../viewer/viewer.css";
import { type Banner, bannerDuration, engineerBanner } from "./banner";
import { drawnScreen, fitStage, kDefaultCanvas } from "./crop";
import { EditLayer } from "./edit_layer";
import { EngineerBanner } from "./engineer_banner";
import { OverlayLoader } from "./loader";
import { type OverlayTarget, overlayTarget, pollInterval } from "./target";
import "./overlay.css";

function browserLanguage(): string {
  return typeof navigator !== "undefined" && navigator.language.toLowerCase().startsWith("pt") ? "pt-BR" : "en";
}

function windowMarker(): unknown {
  return (window as unknown as Record<string, unknown>).__VARNELL_OVERLAY__;
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

const loader = new OverlayLoader({
  loadSettings: () => call("load_app_settings"),
  // Through the saver, which takes the text read as the text saved: reading never saves.
  hydrate: (text) => settingsSaver.hydrate(text, browserLanguage()),
  game: () => settings.value.game,
  loadDocument: (game) => call("load_document", { game }),
  parse: (text) => {
    if (text === null) return undefined;
    const read = parseDashboard(text, defaultScreenNames(currentLanguage()));
    return read.ok ? read.value : undefined;
  },
  fallback: (game) => defaultDashboard(currentLanguage(), game),
  show: (doc, game) => {
    setChannelTextGame(game);
    dashboardStore.load(doc, game);
  },
});

function useWindowSize(): { width: number; height: number } {
  const [size, setSize] = useState({ width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const measure = () =>
      setSize((before) => (before.width === window.innerWidth && before.height === window.innerHeight ? before : { width: window.innerWidth, height: window.innerHeight }));
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);
  return size;
}

// Connects, loads once and then keeps loading; the target is chosen once, after the first load
// brought the settings.
function useOverlayStart(): { target: OverlayTarget | undefined; editing: boolean; banner: Banner | undefined } {
  const [target, setTarget] = useState<OverlayTarget | undefined>(undefined);
  const [editing, setEditing] = useState(false);
  const [banner, setBanner] = useState<Banner | undefined>(undefined);
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setInterval> | undefined;
    const stops: (() => void)[] = [];
    let messages = 0;
    let bannerTimer: ReturnType<typeof setTimeout> | undefined;
    const start = async () => {
      await connectHost().catch(() => undefined);
      await loader.load();
      if (!live) return;
      const chosen = overlayTarget(window.location.search, windowMarker(), settings.value);
      setTarget(chosen);
      document.documentElement.dataset.ready = "1";
      if (chosen.variant === "game") {
        stops.push(
          onOverlay((event) => {
            if (isRecord(event) && typeof event.editing === "boolean") setEditing(event.editing);
          }),
        );
        call("overlay_state").then(
          (state) => {
            if (live && isRecord(state) && typeof state.editing === "boolean") setEditing(state.editing);
          },
          () => undefined,
        );
        stops.push(onSynced(() => void loader.load()));
        stops.push(
          onRemote((event) => {
            if (event.t !== "engineerMessage") return;
            messages += 1;
            const next = engineerBanner(messages, event.d);
            if (!next) return;
            setBanner(next);
            clearTimeout(bannerTimer);
            bannerTimer = setTimeout(() => setBanner((shown) => (shown?.id === next.id ? undefined : shown)), bannerDuration(next.kind));
          }),
        );
      }
      timer = setInterval(() => void loader.load(), pollInterval(chosen.variant));
    };
    void start();
    return () => {
      live = false;
      clearInterval(timer);
      clearTimeout(bannerTimer);
      for (const stop of stops) stop();
    };
  }, []);
  return { target, editing, banner };
}

function useRootClasses(target: OverlayTarget | undefined): void {
  useEffect(() => {
    const root = document.documentElement;
    root.classList.add("overlay-mode");
    if (target?.variant === "phone") root.classList.add("overlay-phone");
    return () => root.classList.remove("overlay-mode", "overlay-phone");
  }, [target?.variant]);
}

async function saveEdited(doc: DashboardDocument): Promise<void> {
  const game = dashboardStore.game.value;
  dashboardStore.load(doc, game);
  await saveDocument(JSON.stringify(doc), game).catch(() => undefined);
}

export default function OverlayPage() {
  const { target, editing, banner } = useOverlayStart();
  useRootClasses(target);
  const size = useWindowSize();
  const doc = dashboardStore.doc.value;
  const game = dashboardStore.game.value;
  const current = settings.state.value;
  const theme = useMemo(() => applyTheme(doc?.theme), [doc?.theme]);
  useEffect(() => publishPalette(theme.palette, document.documentElement.style), [theme]);
  const drawn = target ? drawnScreen(doc, target.position, target.widget) : undefined;
  const canvas = drawn?.canvas ?? doc?.canvas ?? kDefaultCanvas;
  const fit = fitStage(canvas, size);
  const context = useMemo<RenderContext>(
    () => ({ units: current.units, lang: currentLanguage(), editor: false, theme: theme.key, bgScale: target?.bgScale ?? 1, game, reducedMotion: reducedMotion() }),
    [current.units, current.language, theme.key, target?.bgScale, game],
  );
  const stage = useRef<HTMLDivElement>(null);
  if (!target || size.width === 0 || size.height === 0) return <div class="overlay-root" />;
  const game_overlay = target.variant === "game";
  const editable = game_overlay && editing && target.widget === undefined && doc !== null;
  return (
    <div class="overlay-root" data-variant={target.variant} data-position={drawn?.position ?? target.position}>
      {drawn && (
        <div
          ref={stage}
          class="viewer-stage overlay-stage"
          data-canvas={`${canvas.width}x${canvas.height}`}
          style={{ width: `${canvas.width}px`, height: `${canvas.height}px`, left: `${fit.left}px`, top: `${fit.top}px`, transform: `scale(${fit.scale})` }}
        >
          <ScreenView screen={drawn.screen} context={context} theme={theme} store={telemetry} />
        </div>
      )}
      {game_overlay && !editing && banner && <EngineerBanner banner={banner} />}
      {editable && doc && <EditLayer doc={doc} fit={fit} shortcut={current.shortcuts.overlayEdit} onRelease={(next) => void saveEdited(next)} />}
    </div>
  );
}
