// The bodies of the Settings page's sections on units, display, dashboard, notifications, pit
// wall, recording and derived telemetry. Plain settings are written as they are; the engine's
// own settings are merged into `engine` and sent to the engine at once.
import { useEffect, useState } from "preact/hooks";

import { dashboardStore } from "../../dashboard/live";
import { askNotifyPermission } from "../../app/notify";
import { openPane } from "../../app/panes";
import { reopenPanes } from "../../app/start_up";
import { toasts } from "../../app/stores";
import { call, currentHost, engineCommand, log } from "../../host";
import { kLanguages, t } from "../../i18n";
import { nameKey, type PageId } from "../../app/pages";
import { settings } from "../../settings/current";
import type { AppSettings, EngineSettings, Language } from "../../settings/defaults";
import { Choice, KeyField, MoreOptions, NumberField, Toggle } from "./controls";

const kLanguageNames: Record<Language, string> = { en: "English", "pt-BR": "Português (Brasil)" };

export function setEngine(patch: Partial<EngineSettings>): void {
  const engine = { ...settings.value.engine, ...patch };
  settings.set({ engine });
  engineCommand({ type: "setSettings", settings: engine });
}

export function UnitsSection() {
  const units = settings.state.value.units;
  const set = (patch: Partial<AppSettings["units"]>) => settings.set({ units: { ...settings.value.units, ...patch } });
  return (
    <>
      <Choice
        name="speed"
        label={t("settings.speed")}
        value={units.speed}
        options={[
          { value: "kmh", label: "km/h" },
          { value: "mph", label: "mph" },
          { value: "ms", label: "m/s" },
        ]}
        onChange={(speed) => set({ speed })}
      />
      <Choice
        name="temperature"
        label={t("settings.temperature")}
        value={units.temperature}
        options={[
          { value: "c", label: "°C" },
          { value: "f", label: "°F" },
        ]}
        onChange={(temperature) => set({ temperature })}
      />
      <Choice
        name="pressure"
        label={t("settings.pressure")}
        value={units.pressure}
        options={[
          { value: "psi", label: "psi" },
          { value: "bar", label: "bar" },
          { value: "kpa", label: "kPa" },
        ]}
        onChange={(pressure) => set({ pressure })}
      />
    </>
  );
}

export function DisplaySection() {
  const s = settings.state.value;
  return (
    <>
      <Choice
        name="language"
        label={t("settings.language")}
        value={s.language}
        options={kLanguages.map((lang) => ({ value: lang, label: kLanguageNames[lang] }))}
        onChange={(language) => settings.set({ language })}
      />
      <Choice
        name="uiScale"
        label={t("settings.uiScale")}
        tip={t("settings.uiScaleTip")}
        value={s.uiScale}
        options={[0.85, 0.9, 1, 1.1, 1.25].map((scale) => ({ value: scale, label: `${Math.round(scale * 100)} %` }))}
        onChange={(uiScale) => settings.set({ uiScale })}
      />
      <Choice
        name="theme"
        label={t("settings.theme")}
        tip={t("settings.themeTip")}
        value={s.theme}
        options={["dark", "oled", "contrast"].map((theme) => ({ value: theme, label: t(`settings.theme.${theme}`) }))}
        onChange={(theme) => settings.set({ theme })}
      />
      <MoreOptions>
        <Toggle name="antialias" label={t("settings.antialias")} tip={t("settings.antialiasTip")} checked={s.antialias} onChange={(antialias) => settings.set({ antialias })} />
        <Choice
          name="viewerFps"
          label={t("settings.fps")}
          tip={t("settings.fpsTip")}
          value={s.viewerFps}
          options={[
            { value: 120, label: t("settings.fps.display") },
            { value: 60, label: "60 FPS" },
            { value: 30, label: "30 FPS" },
          ]}
          onChange={(viewerFps) => settings.set({ viewerFps })}
        />
      </MoreOptions>
    </>
  );
}

interface Monitor {
  index: number;
  name: string;
  width: number;
  height: number;
  primary: boolean;
}

function readMonitors(answer: unknown): Monitor[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((entry) => {
    if (typeof entry !== "object" || entry === null) return [];
    const m = entry as Record<string, unknown>;
    if (typeof m.index !== "number" || !Number.isInteger(m.index)) return [];
    return [{ index: m.index, name: typeof m.name === "string" ? m.name : "", width: Number(m.width) || 0, height: Number(m.height) || 0, primary: m.primary === true }];
  });
}

function useMonitors(): Monitor[] {
  const [monitors, setMonitors] = useState<Monitor[]>([]);
  useEffect(() => {
    if (currentHost().kind !== "desktop") return;
    let live = true;
    call("list_monitors")
      .then((answer) => live && setMonitors(readMonitors(answer)))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return monitors;
}

const mouseLike = () => typeof matchMedia !== "function" || matchMedia("(pointer: fine)").matches;

export function DashboardSection({ panes }: { panes: boolean }) {
  const s = settings.state.value;
  const monitors = useMonitors();
  const screens = dashboardStore.doc.value?.screens.slice(0, 4) ?? [];
  const setShortcuts = (patch: Partial<AppSettings["shortcuts"]>) => settings.set({ shortcuts: { ...settings.value.shortcuts, ...patch } });
  return (
    <>
      <Choice
        name="viewerFit"
        label={t("settings.viewerFit")}
        tip={t("settings.viewerFitTip")}
        value={s.viewerFit}
        options={["fill", "fit"].map((fit) => ({ value: fit, label: t(`settings.viewerFit.${fit}`) }))}
        onChange={(viewerFit) => settings.set({ viewerFit })}
      />
      <Choice
        name="viewerRotate"
        label={t("settings.viewerRotate")}
        tip={t("settings.viewerRotateTip")}
        value={s.viewerRotate}
        options={["adapt", "keep"].map((rotate) => ({ value: rotate, label: t(`settings.viewerRotate.${rotate}`) }))}
        onChange={(viewerRotate) => settings.set({ viewerRotate })}
      />
      <Choice
        name="viewerNav"
        label={t("settings.viewerNav")}
        tip={t("settings.viewerNavTip")}
        value={s.viewerNav}
        options={["always", "auto", "hidden"].map((nav) => ({ value: nav, label: t(`settings.viewerNav.${nav}`) }))}
        onChange={(viewerNav) => settings.set({ viewerNav })}
      />
      <Choice
        name="defaultScreen"
        label={t("settings.defaultScreen")}
        tip={t("settings.defaultScreenTip")}
        value={s.defaultScreen}
        options={[{ value: -1, label: t("settings.lastUsedScreen") }, ...screens.map((screen, at) => ({ value: at, label: `${at + 1} · ${screen.name}` }))]}
        onChange={(defaultScreen) => settings.set({ defaultScreen })}
      />
      <Toggle name="alertsMuted" label={t("alerts.mute")} tip={t("alerts.muteTip")} checked={s.alertsMuted} onChange={(alertsMuted) => settings.set({ alertsMuted })} />
      <MoreOptions>
        <Choice
          name="fullscreenMonitor"
          label={t("settings.monitor")}
          tip={t("settings.monitorTip")}
          value={s.fullscreenMonitor}
          options={[
            { value: null, label: t("common.default") },
            ...monitors.map((monitor) => ({ value: monitor.index, label: `${monitor.name} (${monitor.width} × ${monitor.height})${monitor.primary ? " ★" : ""}` })),
          ]}
          onChange={(fullscreenMonitor) => settings.set({ fullscreenMonitor })}
        />
        <Choice
          name="fullscreenStyle"
          label={t("settings.fullscreenStyle")}
          tip={t("settings.fullscreenStyleTip")}
          value={s.fullscreenStyle}
          options={["fullscreen", "borderless"].map((style) => ({ value: style, label: t(`settings.fullscreenStyle.${style}`) }))}
          onChange={(fullscreenStyle) => settings.set({ fullscreenStyle })}
        />
        {mouseLike() && (
          <fieldset class="shortcuts">
            <legend>{t("settings.shortcuts")}</legend>
            {s.shortcuts.screens.map((key, at) => (
              <KeyField
                key={at}
                name={`screen${at + 1}`}
                label={t("settings.shortcut.screen", { n: at + 1 })}
                value={key}
                combo={false}
                onChange={(next) => setShortcuts({ screens: settings.value.shortcuts.screens.map((old, index) => (index === at ? next : old)) })}
              />
            ))}
            <KeyField name="next" label={t("settings.shortcut.next")} value={s.shortcuts.next} combo={false} onChange={(next) => setShortcuts({ next })} />
            <KeyField name="prev" label={t("settings.shortcut.prev")} value={s.shortcuts.prev} combo={false} onChange={(prev) => setShortcuts({ prev })} />
          </fieldset>
        )}
        {mouseLike() && panes && (
          <fieldset class="shortcuts">
            <legend>{t("settings.shortcuts.overlay")}</legend>
            <KeyField
              name="overlayToggle"
              label={t("settings.shortcut.overlayToggle")}
              value={s.shortcuts.overlayToggle}
              combo
              onChange={(overlayToggle) => setShortcuts({ overlayToggle })}
            />
            <KeyField
              name="overlayEdit"
              label={t("settings.shortcut.overlayEdit")}
              value={s.shortcuts.overlayEdit}
              combo
              onChange={(overlayEdit) => setShortcuts({ overlayEdit })}
            />
          </fieldset>
        )}
      </MoreOptions>
    </>
  );
}

export function PitWallSection() {
  const pitwall = settings.state.value.pitwall;
  const empty = pitwall.windows.length === 0;
  return (
    <>
      <p>{t("pitwall.hint")}</p>
      {empty ? (
        <p class="pitwall-empty">{t("pitwall.none")}</p>
      ) : (
        <ul class="chips">
          {pitwall.windows.map((page) => (
            <li key={page}>{t(nameKey(page as PageId))}</li>
          ))}
        </ul>
      )}
      <Toggle name="pitwallReopen" label={t("pitwall.reopen")} checked={pitwall.reopen} onChange={(reopen) => settings.set({ pitwall: { ...settings.value.pitwall, reopen } })} />
      <div class="setting-buttons">
        <button type="button" disabled={empty} onClick={() => void reopenPanes({ settings: () => settings.value, openPane, log })}>
          {t("pitwall.open")}
        </button>
        <button type="button" disabled={empty} onClick={() => settings.set({ pitwall: { ...settings.value.pitwall, windows: [] } })}>
          {t("pitwall.forget")}
        </button>
      </div>
    </>
  );
}

const kKindLabels: Record<keyof AppSettings["notify"]["kinds"], string> = {
  engineerMessage: "notify.engineerMessage",
  engineers: "notify.engineers",
  driverLink: "notify.driverLink",
  sessionEnded: "notify.sessionEnded",
  bestLap: "notify.bestTitle",
  connectionLost: "notify.connectionLost",
};

export function NotifySection() {
  const notify = settings.state.value.notify;
  const desktop = currentHost().kind === "desktop";
  const set = (patch: Partial<AppSettings["notify"]>) => settings.set({ notify: { ...settings.value.notify, ...patch } });
  const switchOn = async (enabled: boolean) => {
    set({ enabled });
    if (!enabled || !desktop) return;
    if (!(await askNotifyPermission(call))) toasts.push(t("notify.denied"), "warning");
  };
  return (
    <>
      <Toggle name="notifyEnabled" label={t("notify.enabled")} tip={t(desktop ? "notify.hint" : "notify.webHint")} checked={notify.enabled} onChange={(on) => void switchOn(on)} />
      {notify.enabled &&
        (Object.keys(kKindLabels) as (keyof typeof kKindLabels)[]).map((kind) => (
          <Toggle
            key={kind}
            name={`notify-${kind}`}
            label={t(kKindLabels[kind])}
            checked={notify.kinds[kind]}
            onChange={(on) => set({ kinds: { ...settings.value.notify.kinds, [kind]: on } })}
          />
        ))}
    </>
  );
}

export function RecordingSection() {
  const s = settings.state.value;
  return (
    <>
      <Toggle
        name="autoRecord"
        label={t("settings.autoRecord")}
        tip={t("settings.autoRecordTip")}
        checked={s.autoRecord}
        onChange={(autoRecord) => {
          settings.set({ autoRecord });
          engineCommand({ type: "setAutoRecord", enabled: autoRecord });
        }}
      />
      <MoreOptions>
        <NumberField
          name="retentionDays"
          label={t("settings.retentionDays")}
          tip={t("settings.retentionDaysTip")}
          value={s.retentionDays}
          min={0}
          max={3650}
          step={1}
          onChange={(days) => settings.set({ retentionDays: Math.round(days) })}
        />
      </MoreOptions>
    </>
  );
}

export function DerivedSection() {
  const engine = settings.state.value.engine;
  return (
    <>
      <NumberField
        name="slipDeadZone"
        label={t("settings.slipDeadZone")}
        tip={t("settings.slipDeadZoneTip")}
        value={engine.slipDeadZoneMs}
        min={0.5}
        max={20}
        step={0.5}
        onChange={(slipDeadZoneMs) => setEngine({ slipDeadZoneMs })}
      />
      <NumberField
        name="wheelspin"
        label={t("settings.wheelspin")}
        tip={t("settings.wheelspinTip")}
        value={engine.wheelspinThreshold}
        min={0.02}
        max={2}
        step={0.01}
        onChange={(wheelspinThreshold) => setEngine({ wheelspinThreshold })}
      />
      <NumberField
        name="lockup"
        label={t("settings.lockup")}
        tip={t("settings.lockupTip")}
        value={engine.lockupThreshold}
        min={-1}
        max={-0.02}
        step={0.01}
        onChange={(lockupThreshold) => setEngine({ lockupThreshold })}
      />
      <NumberField
        name="fuelWindow"
        label={t("settings.fuelWindow")}
        tip={t("settings.fuelWindowTip")}
        value={engine.fuelWindow}
        min={1}
        max={20}
        step={1}
        onChange={(fuelWindow) => setEngine({ fuelWindow: Math.round(fuelWindow) })}
      />
      <Toggle
        name="excludeInvalid"
        label={t("settings.excludeInvalid")}
        tip={t("settings.excludeInvalidTip")}
        checked={engine.excludeInvalidLaps}
        onChange={(excludeInvalidLaps) => setEngine({ excludeInvalidLaps })}
      />
      <Choice
        name="gSmoothing"
        label={t("settings.gSmoothing")}
        tip={t("settings.gSmoothingTip")}
        value={engine.gSmoothing}
        options={["off", "low", "medium", "high"].map((level) => ({ value: level, label: level === "off" ? t("common.off") : t(`settings.gSmoothing.${level}`) }))}
        onChange={(gSmoothing) => setEngine({ gSmoothing })}
      />
      <Choice
        name="referenceMode"
        label={t("settings.reference")}
        tip={t("settings.referenceTip")}
        value={engine.referenceMode}
        options={["best", "previous", "selected"].map((mode) => ({ value: mode, label: t(`settings.reference.${mode}`) }))}
        onChange={(referenceMode) => {
          setEngine({ referenceMode });
          engineCommand({ type: "setReference", mode: referenceMode, lap: null });
        }}
      />
    </>
  );
}
