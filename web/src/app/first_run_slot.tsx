// Where the main window's first run (welcome, terms, wizard, tour) mounts: its module is
// fetched once the window is ready and something of it is due (a dialog, the tour not yet
// taken or asked again, the terms opened to read), so the first paint does not carry it and a
// returning user's window never fetches it.
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";

import { currentDialog, termsReading } from "../firstrun/state";
import { log } from "../host";
import { settings } from "../settings/current";
import { windowReady } from "./readiness";
import { ui } from "./ui_store";

let loaded: ComponentType | undefined;

export function FirstRunSlot() {
  const [, setTick] = useState(0);
  const ready = windowReady.value;
  const due = currentDialog.value !== null || termsReading.value || ui.tourStep.value !== null || settings.state.value.tourDone < 1;
  useEffect(() => {
    if (!ready || !due || loaded) return;
    let live = true;
    import("../firstrun/first_run")
      .then((module) => {
        loaded = module.FirstRunView;
        if (live) setTick((tick) => tick + 1);
      })
      .catch((failure: unknown) => log("warn", `first run did not load: ${String(failure)}`));
    return () => {
      live = false;
    };
  }, [ready, due]);
  const View = loaded;
  return View ? <View /> : null;
}
