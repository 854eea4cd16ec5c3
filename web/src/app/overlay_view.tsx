// The overlay window's one page, loaded on demand.
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";

import { log } from "../host";

export function OverlayView() {
  const [Page, setPage] = useState<ComponentType | undefined>(undefined);
  useEffect(() => {
    import("../pages/overlay").then(
      (module) => setPage(() => module.default),
      (failure: unknown) => log("warn", `overlay page did not load: ${String(failure)}`),
    );
  }, []);
  return Page ? <Page /> : <div class="overlay-root" />;
}
