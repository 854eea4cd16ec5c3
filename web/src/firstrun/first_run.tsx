// The main window's first run, fetched once the window is ready: the dialog that applies now,
// the terms in read mode when the Settings page opens them, and the tour; the tour starts by
// itself once the rest of the first run is done.
import { useEffect } from "preact/hooks";

import { windowReady } from "../app/readiness";
import { ui } from "../app/ui_store";
import { settings } from "../settings/current";
import { Terms, Welcome, Wizard } from "./dialogs";
import { tourStartsByItself } from "./flow";
import { currentDialog, termsReading, welcomeClosed } from "./state";
import { Tour } from "./tour";
import "./first_run.css";

export function FirstRunView() {
  const dialog = currentDialog.value;
  const step = ui.tourStep.value;
  const s = settings.state.value;
  const wizardOpen = ui.wizardOpen.value;
  useEffect(() => {
    const state = { wizardDone: s.wizardDone, termsAccepted: s.termsAccepted, tourDone: s.tourDone, welcomeClosed: welcomeClosed.value, wizardOpen };
    if (tourStartsByItself({ ...state, ready: windowReady.value, pane: false, touring: step !== null })) ui.tourStep.value = 0;
  }, [s.wizardDone, s.termsAccepted, s.tourDone, wizardOpen, step]);
  return (
    <>
      {dialog === "welcome" && <Welcome />}
      {dialog === "terms" && <Terms mode="accept" />}
      {dialog === "wizard" && <Wizard />}
      {dialog === null && termsReading.value && <Terms mode="read" />}
      {dialog === null && step !== null && <Tour step={step} />}
    </>
  );
}
