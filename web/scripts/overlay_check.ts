// npm run --silent overlay-check: the inspector and the overlay pages of the release build in
// Chromium, served on 127.0.0.1 only. The overlay variants load from a server whose "/ws"
// answers load_app_settings and load_document, records every request and pushes frames; the
// inspector and the game overlay run in the fake desktop shell. Prints one JSON line with the
// figures, then the screenshot paths.
import { fileURLToPath } from "node:url";

import { probeInspector } from "../tests/support/inspector_probe";
import { probeOverlay } from "../tests/support/overlay_probe";
import { distDir } from "../tests/support/policy_probe";

const groupFile = fileURLToPath(new URL("../tests/fixtures/overlay/group.json", import.meta.url));

async function main() {
  const dist = distDir();
  const inspector = await probeInspector(dist);
  const overlay = await probeOverlay(dist, groupFile);
  console.log(
    JSON.stringify({
      inspectorRows: inspector.rows,
      levelACross: inspector.levelA.packetB === "✕",
      streamWidgets: overlay.streamWidgets,
      widgetCanvas: overlay.widgetCanvas,
      phoneBackground: overlay.phoneBackground,
      editSaves: overlay.editSaves,
      keyRead: overlay.keyRead,
      writes: overlay.writes,
    }),
  );
  for (const path of [inspector.screenshot, ...overlay.screenshots]) console.log(path);
  const errors = [...inspector.consoleErrors, ...overlay.consoleErrors];
  if (errors.length > 0) {
    console.error(errors.join("\n"));
    process.exitCode = 1;
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
