// The window's one settings store, apart from the host link so that pure modules (the message
// lookup, tools run on Node) can read it.
import { SettingsStore } from "./store";

export const settings = new SettingsStore();
