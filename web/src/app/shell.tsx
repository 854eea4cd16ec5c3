// The window around the pages: notices, the top bar, the current page and the toasts; in the
// main window also the splash and the first run. A pane shows its one page with the detach
// button's place empty; the overlay view loads its own page on demand, so the main window's
// first paint does not carry it.
import { EngineerMessageToast } from "../pages/engineer/message_toast";
import { firstRunModal } from "../firstrun/state";
import { Splash } from "../firstrun/splash";
import { MaintenanceNotice, PersistenceBanner, RestoreReport, ToastRegion } from "./banners";
import { FirstRunSlot } from "./first_run_slot";
import { maintenanceActive } from "./notices";
import { OverlayView } from "./overlay_view";
import { PageView } from "./page_view";
import { mode, updater } from "./stores";
import { TopBar } from "./top_bar";
import { ui } from "./ui_store";
import { lazyModule } from "./lazy_module";
import { isBlocking } from "./updater";

// The update banner and dialog are a chunk of their own, fetched once the updater has said
// anything, so the script before the first paint does not carry them.
const updatePanel = lazyModule(() => import("./update_panel"));

export function App() {
  if (mode.kind === "overlay") return <OverlayView />;
  const page = ui.page.value;
  const main = mode.kind === "main";
  const snapshot = updater.snapshot.value;
  const panel = main && snapshot !== null ? updatePanel() : null;
  const modal = maintenanceActive.value || (main && snapshot !== null && snapshot.phase !== "unsupported" && isBlocking(snapshot)) || (main && firstRunModal.value);
  return (
    <>
      <main class="shell" data-window={mode.kind} data-page={page} inert={modal}>
        {main && page !== "dashboard" && <TopBar />}
        {main && <RestoreReport />}
        {panel && <panel.UpdateBanner />}
        {main && <PersistenceBanner />}
        <PageView page={page} />
        <ToastRegion />
        {main && <EngineerMessageToast />}
      </main>
      {panel && <panel.UpdateDialog />}
      {main && <FirstRunSlot />}
      <MaintenanceNotice />
      {main && <Splash />}
    </>
  );
}
