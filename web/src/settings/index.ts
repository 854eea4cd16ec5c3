// The window's settings, linked to the back end through the page's host.
import { call, onFlush, onSynced, saveSettings } from "../host";
import { SettingsSaver } from "./saving";
import { settings } from "./current";

export { settings };
export const settingsSaver = new SettingsSaver(settings, {
  save: (json) => saveSettings(json),
  load: () => call("load_app_settings"),
});

// Loads the stored document (the defaults when there is none or the load fails) and keeps
// it saved and in step with the other windows from then on.
export async function loadSettings(browserLanguage: string): Promise<void> {
  let text: unknown = null;
  try {
    text = await call("load_app_settings");
  } catch {
    text = null;
  }
  settingsSaver.hydrate(typeof text === "string" ? text : null, browserLanguage);
  onFlush(() => settingsSaver.save());
  onSynced((what) => {
    if (what === "settings") void settingsSaver.reload();
  });
}

export * from "./defaults";
export { driverColor, normalizeTrackLayout, readFloatPos, updateLearnedPitLoss, updateManualPitLoss } from "./helpers";
export { readSettings, isIpv4 } from "./hydrate";
export { SettingsSaver, kSaveDelayMs } from "./saving";
export { SettingsStore } from "./store";
