// The first steps every window takes after its first render: the host link, the platform,
// the settings.
import { applyPlatform, call, connectHost, log } from "./host";
import { isRecord } from "./host/types";
import { loadSettings } from "./settings";

async function platformName(kind: string): Promise<unknown> {
  const asked = new URLSearchParams(window.location.search).get("platform");
  if (asked !== null) return asked;
  if (kind !== "desktop") return "web";
  try {
    const info = await call("app_info");
    return isRecord(info) ? info.platform : "web";
  } catch {
    return "web";
  }
}

export async function startUp(): Promise<void> {
  const host = await connectHost();
  // Which link the window ended on, for diagnostics and the browser tests.
  document.documentElement.dataset.host = host.kind;
  applyPlatform(await platformName(host.kind));
  await loadSettings(navigator.language);
}

export function startUpInBackground(): void {
  startUp().catch((error: unknown) => {
    log("error", `start-up failed: ${error instanceof Error ? error.message : String(error)}`);
  });
}
