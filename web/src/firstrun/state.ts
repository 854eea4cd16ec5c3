// The first run's window state that the shell and the settings page read: whether the welcome
// was closed since this start, whether the terms are open in read mode, and which first-run
// dialog applies now. The settings hold the rest (`wizardDone`, `termsAccepted`, `tourDone`).
import { computed, signal } from "@preact/signals";

import { windowReady } from "../app/readiness";
import { ui } from "../app/ui_store";
import { settings } from "../settings/current";
import { firstRunDialog } from "./flow";

export const welcomeClosed = signal(false);
export const termsReading = signal(false);

export const currentDialog = computed(() => {
  if (!windowReady.value) return null;
  const s = settings.state.value;
  return firstRunDialog({ wizardDone: s.wizardDone, termsAccepted: s.termsAccepted, tourDone: s.tourDone, welcomeClosed: welcomeClosed.value, wizardOpen: ui.wizardOpen.value });
});

// A first-run dialog or the terms in read mode hold the window.
export const firstRunModal = computed(() => currentDialog.value !== null || termsReading.value);
