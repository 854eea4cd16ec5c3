// `EditorPage`: the dashboard editor. The library, the toolbar over the canvas (with the
// overlay bars of screens 4 and 5), and the right-hand tabs; every change is one commit.
import { Layers, Maximize, Minimize, PanelLeft, PanelRight, RadioTower, Redo2, Save, Undo2 } from "lucide-preact";
import { useCallback, useEffect, useLayoutEffect, useMemo, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { dashboardWiring } from "../../app/window";
import { dashboardStore } from "../../dashboard/live";
import { dropAlt } from "../../dashboard/edit";
import { gameShortName } from "../../dashboard/templates";
import { telemetry } from "../../host";
import { currentPlatform, shortcutText } from "../../host/platform";
import { currentLanguage, t } from "../../i18n";
import { registry } from "../../registry";
import { settings } from "../../settings/current";
import { setChannelTextGame } from "../../viewer/channel_text";
import { isFullscreen, isPhone, setFullscreen } from "../dashboard/device";
import type { RenderContext } from "../../viewer/renderer";
import { applyTheme, publishPalette } from "../../viewer/themes";
import "../../viewer/fonts";
import "../../viewer/viewer.css";
import "./editor.css";
import { EditorCanvas } from "./canvas";
import { isAvailable } from "./commands";
import { ContextMenu } from "./context_menu";
import { ColourDialog } from "./dialogs/colour_dialog";
import { VersionDialog } from "./dialogs/version_dialog";
import { editAltFor, editAltForDevice, editedOrientation, editingView } from "./editing_view";
import { isTypingTarget, keyAction } from "./keyboard";
import { LibraryPanel } from "./library_panel";
import { GameOverlayBar, StreamOverlayBar } from "./overlay_bars";
import { addWidget, applyOutcome, commandState, nudge, runCommand } from "./run";
import { RightColumn } from "./panels";
import { saveStatus } from "./save_status";

const kGridSizes = [4, 8, 10, 16, 20, 32];
const kZooms = [0.25, 0.5, 0.75, 1, 1.5, 2];
const kNarrowPx = 1280;
const kPhoneTipPx = 720;
const kPhoneTipKey = "varnell.tip.phoneEditor";

function platformText(combo: string): string {
  return shortcutText(combo, currentPlatform(), typeof navigator === "object" ? navigator.platform : "");
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(window.innerWidth);
  useEffect(() => {
    const measure = () => setWidth(window.innerWidth);
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);
  return width;
}

function useNow(ms: number): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(timer);
  }, [ms]);
  return now;
}

function coarsePointer(): boolean {
  return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches;
}

function dialogOpen(): boolean {
  return document.querySelector('dialog[open], [role="dialog"], [aria-modal="true"]') !== null;
}

function tipClosed(): boolean {
  try {
    return window.localStorage.getItem(kPhoneTipKey) === "0";
  } catch {
    return false;
  }
}

// The zoom list: the fixed steps plus the current zoom when it is another number.
export function zoomChoices(current: number | "fit"): number[] {
  const list = [...kZooms];
  if (typeof current === "number" && !list.includes(current)) list.push(current);
  return list.sort((a, b) => a - b);
}

export function EditorPage() {
  const stored = dashboardStore.doc.value;
  const editAlt = ui.editAlt.value;
  const doc = editingView(stored, editAlt);
  const game = dashboardStore.game.value;
  const current = settings.state.value;
  const screenIndex = ui.screen.value;
  const screen = doc?.screens[screenIndex];
  const phone = isPhone();
  const touch = phone || coarsePointer();
  const width = useWindowWidth();
  const narrow = width <= kNarrowPx;
  const now = useNow(1000);
  const [drawer, setDrawer] = useState<"library" | "panel" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  // The colour and version dialogs, one at a time.
  const [dialog, setDialog] = useState<"colours" | "versions" | null>(null);
  const closeDialog = useCallback(() => setDialog(null), []);
  const [fullscreen, setFullscreenState] = useState(false);
  const [tipShown, setTipShown] = useState(() => !tipClosed());
  const [customGrid, setCustomGrid] = useState(() => !kGridSizes.includes(current.editor.gridSize));
  // Redrawn on every change of the history.
  void dashboardStore.revision.value;
  const state = commandState();

  const theme = useMemo(() => applyTheme(doc?.theme), [doc?.theme]);
  useEffect(() => publishPalette(theme.palette, document.documentElement.style), [theme]);
  useEffect(() => setChannelTextGame(game), [game]);

  // Sample values while the page is shown.
  useEffect(() => {
    telemetry.setPlaceholders(true);
    return () => telemetry.setPlaceholders(false);
  }, []);
  useEffect(() => {
    if (stored) dashboardWiring()?.autoVersions?.editorShown();
  }, [stored !== null]);
  useEffect(() => {
    const ask = () => isFullscreen().then(setFullscreenState, () => setFullscreenState(false));
    ask();
    window.addEventListener("resize", ask);
    return () => window.removeEventListener("resize", ask);
  }, []);
  // Touch devices edit the orientation they are held in.
  const canvasSize = stored?.canvas;
  useEffect(() => {
    if (!touch || !canvasSize || typeof matchMedia !== "function") return undefined;
    const query = matchMedia("(orientation: portrait)");
    const follow = () => {
      ui.editAlt.value = editAltForDevice(query.matches, canvasSize);
    };
    follow();
    query.addEventListener?.("change", follow);
    return () => query.removeEventListener?.("change", follow);
  }, [touch, canvasSize?.width, canvasSize?.height]);

  // Attached as the page is put in place, not after its first paint: a key pressed while the
  // widgets were already drawn was otherwise lost (up to about 0.4 s in WebKitGTK under load).
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = keyAction(
        { key: event.key, ctrl: event.ctrlKey, meta: event.metaKey, shift: event.shiftKey, alt: event.altKey },
        { typing: isTypingTarget(event.target as HTMLElement | null), dialog: dialogOpen() },
      );
      if (!action) return;
      event.preventDefault();
      if (action.kind === "command") runCommand(action.id);
      else if (action.kind === "screen") ui.setEditorScreen(action.screen);
      else if (action.kind === "nudge") nudge(action.dx, action.dy, action.shift);
      else ui.selection.value = [];
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const context = useMemo<RenderContext>(() => {
    const scale = screenIndex === 4 ? current.overlay.gameOpacity : current.overlay.bgOpacity;
    return {
      units: current.units,
      lang: currentLanguage(),
      editor: true,
      theme: theme.key,
      bgScale: scale >= 0 && scale < 1 ? scale : 1,
      game,
      reducedMotion: false,
    };
  }, [current.units, current.language, theme.key, game, screenIndex, current.overlay.gameOpacity, current.overlay.bgOpacity]);

  const setEditor = (patch: Partial<typeof current.editor>) => settings.set({ editor: { ...settings.value.editor, ...patch } });
  const status = saveStatus({ saving: dashboardStore.saving.value, dirty: dashboardStore.dirty.value, lastSavedAt: dashboardStore.lastSavedAt.value }, now);
  const statusText =
    status === null ? "" : status.key === "editor.saved" ? t("editor.saved", { ago: t(status.ago.key, "n" in status.ago ? { n: status.ago.n } : undefined) }) : t(status.key);
  const zoom = ui.zoom.value;
  const orientation = stored ? editedOrientation(editAlt, stored.canvas) : "landscape";
  const storedScreen = stored?.screens[screenIndex];
  const hasAlt = storedScreen?.alt !== undefined && Object.keys(storedScreen.alt).length > 0;
  // Sample values show while the page's placeholders are on and no live data flows.
  const placeholdersShown = !telemetry.hasData;

  const library = (
    <LibraryPanel
      game={game}
      draggable={!touch}
      onAdd={(type) => {
        addWidget(type);
        if (narrow) setDrawer(null);
      }}
    />
  );
  const panel = doc && stored ? <RightColumn view={doc} stored={stored} position={screenIndex} theme={theme} game={game} /> : <div class="ed-panel" />;

  return (
    <div class={`editor${narrow ? " editor-narrow" : ""}`}>
      {narrow ? (
        <>
          {drawer !== null && <button type="button" class="ed-scrim" aria-label="×" onClick={() => setDrawer(null)} />}
          <aside class={`ed-drawer ed-drawer-left${drawer === "library" ? " open" : ""}`} aria-hidden={drawer !== "library"}>
            {library}
          </aside>
          <aside class={`ed-drawer ed-drawer-right${drawer === "panel" ? " open" : ""}`} aria-hidden={drawer !== "panel"}>
            {panel}
          </aside>
        </>
      ) : (
        <aside class="ed-left">{library}</aside>
      )}
      <main class="ed-centre">
        <div class="ed-toolbar" role="toolbar">
          <span class="ed-pinned">
            {narrow && (
              <button
                type="button"
                class="ed-icon"
                data-action="library"
                aria-pressed={drawer === "library"}
                title={t("editor.library")}
                onClick={() => setDrawer(drawer === "library" ? null : "library")}
              >
                <PanelLeft size={16} aria-hidden="true" />
              </button>
            )}
            <button
              type="button"
              class="ed-icon"
              data-action="undo"
              disabled={!state.canUndo}
              title={`${t("editor.undo")} (${platformText("Mod+Z")})`}
              onClick={() => runCommand("undo")}
            >
              <Undo2 size={16} aria-hidden="true" />
              <span class="ed-sr">{t("editor.undoLabel")}</span>
            </button>
          </span>
          <span class="ed-middle">
            <span class="ed-screens" role="tablist" aria-label={t("editor.screens")}>
              {(doc?.screens ?? []).map((one, at) => (
                <button
                  key={one.id}
                  type="button"
                  role="tab"
                  data-screen-tab={at}
                  aria-selected={at === screenIndex}
                  title={at >= 4 ? one.name : `${at + 1} · ${one.name}`}
                  onClick={() => ui.setEditorScreen(at)}
                >
                  {at === 4 ? <Layers size={14} aria-hidden="true" /> : at === 5 ? <RadioTower size={14} aria-hidden="true" /> : <b>{at + 1}</b>}
                  <span>{one.name}</span>
                </button>
              ))}
            </span>
            {stored && (
              <fieldset class="ed-orient" aria-label={t("orient.label")}>
                {(["landscape", "portrait"] as const).map((which) => (
                  <button key={which} type="button" data-orient={which} aria-pressed={orientation === which} onClick={() => (ui.editAlt.value = editAltFor(which, stored.canvas))}>
                    {t(`orient.${which}`)}
                  </button>
                ))}
                {editAlt && (
                  <span class="ed-note" title={t(hasAlt ? "orient.adjusted.help" : "orient.auto.help")}>
                    {t(hasAlt ? "orient.adjusted" : "orient.auto")}
                  </span>
                )}
                {editAlt && hasAlt && (
                  <button type="button" data-action="orient-reset" onClick={() => dashboardStore.commit("auto layout", (docNow) => dropAlt(docNow, screenIndex))}>
                    {t("orient.reset")}
                  </button>
                )}
              </fieldset>
            )}
            <select
              class="ed-game"
              aria-label={t("game.dashboards", { game: registry.games.find((one) => one.id === game)?.name ?? game })}
              title={t("game.dashboards", { game: registry.games.find((one) => one.id === game)?.name ?? game })}
              value={game}
              onChange={(event) => {
                dashboardWiring()
                  ?.sync.switchGameDocument((event.target as HTMLSelectElement).value)
                  .catch(() => undefined);
              }}
            >
              {registry.games.map((one) => (
                <option key={one.id} value={one.id}>
                  {gameShortName(one.id)}
                </option>
              ))}
            </select>
            <button
              type="button"
              class="ed-icon"
              data-action="redo"
              disabled={!state.canRedo}
              title={`${t("editor.redo")} (${platformText("Mod+Shift+Z")})`}
              onClick={() => runCommand("redo")}
            >
              <Redo2 size={16} aria-hidden="true" />
            </button>
            <label class="ed-check">
              <input type="checkbox" checked={current.editor.grid} onChange={(event) => setEditor({ grid: (event.target as HTMLInputElement).checked })} />
              {t("editor.grid")}
            </label>
            <label class="ed-check">
              <input type="checkbox" checked={current.editor.snap} onChange={(event) => setEditor({ snap: (event.target as HTMLInputElement).checked })} />
              {t("editor.snap")}
            </label>
            <select
              aria-label={t("editor.gridSize")}
              value={customGrid ? "custom" : String(current.editor.gridSize)}
              onChange={(event) => {
                const value = (event.target as HTMLSelectElement).value;
                if (value === "custom") setCustomGrid(true);
                else {
                  setCustomGrid(false);
                  setEditor({ gridSize: Number(value) });
                }
              }}
            >
              {kGridSizes.map((size) => (
                <option key={size} value={String(size)}>{`${size} px`}</option>
              ))}
              <option value="custom">{t("editor.gridCustom")}</option>
            </select>
            {customGrid && (
              <input
                type="number"
                class="ed-grid-size"
                min={2}
                max={200}
                aria-label={t("editor.gridSize")}
                value={current.editor.gridSize}
                onChange={(event) => {
                  const text = (event.target as HTMLInputElement).value;
                  const value = text === "" ? 8 : Math.round(Number(text));
                  if (Number.isFinite(value)) setEditor({ gridSize: Math.min(200, Math.max(2, value)) });
                }}
              />
            )}
            <select
              aria-label={t("editor.zoom")}
              data-control="zoom"
              value={zoom === "fit" ? "fit" : String(zoom)}
              onChange={(event) => {
                const value = (event.target as HTMLSelectElement).value;
                ui.zoom.value = value === "fit" ? "fit" : Number(value);
              }}
            >
              <option value="fit">{t("editor.fit")}</option>
              {zoomChoices(zoom).map((one) => (
                <option key={one} value={String(one)}>{`${Math.round(one * 100)}%`}</option>
              ))}
            </select>
            {!narrow && placeholdersShown && (
              <span class="ed-note" title={t("editor.placeholders.help")}>
                {t("editor.placeholders")}
              </span>
            )}
            {!narrow && (
              <span class="ed-status" data-save-status="">
                {statusText}
              </span>
            )}
            <button
              type="button"
              class="ed-icon"
              data-action="save"
              disabled={dashboardStore.saving.value}
              title={`${t("editor.save")} (${platformText("Mod+S")})`}
              onClick={() => runCommand("save")}
            >
              <Save size={16} aria-hidden="true" />
            </button>
            {!phone && (
              <button
                type="button"
                class="ed-icon"
                aria-pressed={fullscreen}
                title={t("editor.fullscreen")}
                onClick={() => {
                  setFullscreen(!fullscreen).then(setFullscreenState, () => undefined);
                }}
              >
                {fullscreen ? <Minimize size={16} aria-hidden="true" /> : <Maximize size={16} aria-hidden="true" />}
              </button>
            )}
          </span>
          <span class="ed-pinned">
            <button type="button" data-action="versions" disabled={!stored} aria-pressed={dialog === "versions"} onClick={() => setDialog("versions")}>
              {t("version.button")}
            </button>
            <button type="button" data-action="colours" disabled={!stored} aria-pressed={dialog === "colours"} onClick={() => setDialog("colours")}>
              {t("theme.button")}
            </button>
            {touch && (
              <button type="button" aria-pressed={ui.multiSelect.value} onClick={() => (ui.multiSelect.value = !ui.multiSelect.value)}>
                {t("editor.multiSelect")}
              </button>
            )}
            {narrow && (
              <button
                type="button"
                class="ed-icon"
                data-action="panel"
                aria-pressed={drawer === "panel"}
                title={t("editor.inspector")}
                onClick={() => setDrawer(drawer === "panel" ? null : "panel")}
              >
                <PanelRight size={16} aria-hidden="true" />
              </button>
            )}
            <button type="button" class="primary" data-action="view" onClick={() => ui.setPage("dashboard")}>
              {t("editor.view")}
            </button>
          </span>
        </div>
        {screenIndex === 4 && <GameOverlayBar phone={phone} />}
        {screenIndex === 5 && <StreamOverlayBar />}
        {tipShown && width <= kPhoneTipPx && (
          <div class="ed-tip">
            <span>{t("editor.phoneTip")}</span>
            <button
              type="button"
              class="ed-icon"
              aria-label="×"
              onClick={() => {
                setTipShown(false);
                try {
                  window.localStorage.setItem(kPhoneTipKey, "0");
                } catch {
                  // storage refused: the tip stays closed for this page
                }
              }}
            >
              ×
            </button>
          </div>
        )}
        {doc && (
          <EditorCanvas
            doc={doc}
            screen={screen}
            context={context}
            theme={theme}
            grid={{ on: current.editor.grid, snap: current.editor.snap, size: current.editor.gridSize }}
            touch={touch}
            onOutcome={applyOutcome}
            onDropWidget={(type, at) => addWidget(type, at)}
            onMenu={(at) => setMenu(at)}
            onCloseMenu={() => setMenu(null)}
            onTemplate={() => runCommand("template")}
          />
        )}
      </main>
      {!narrow && <aside class="ed-right">{panel}</aside>}
      {dialog === "colours" && doc && <ColourDialog doc={doc} onClose={closeDialog} />}
      {dialog === "versions" && <VersionDialog onClose={closeDialog} />}
      {menu && (
        <ContextMenu
          at={menu}
          state={state}
          keyboard={!phone && !coarsePointer()}
          onChoose={(id) => (isAvailable(id, commandState()) ? runCommand(id) : undefined)}
          onClose={() => setMenu(null)}
        />
      )}
    </div>
  );
}
