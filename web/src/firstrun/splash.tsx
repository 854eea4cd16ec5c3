// The main window's splash while it starts: the product mark assembles; once it has (after
// 1,650 ms) and the window is ready, it leaves and is removed 520 ms later. A click while the
// window is ready starts the leaving at once; the splash never takes the click itself, so a
// click on a ready window also reaches the control under it. The slogan follows the browser's
// language, as the settings are not read yet.
import { useEffect, useState } from "preact/hooks";

import { windowReady } from "../app/readiness";

export const kAssembleMs = 1650;
export const kLeaveMs = 520;

const kSlogan = { en: "Every lap, read live.", pt: "Cada volta, lida ao vivo." };

export function sloganFor(browserLanguage: string): string {
  return browserLanguage.toLowerCase().startsWith("pt") ? kSlogan.pt : kSlogan.en;
}

type Phase = "assembling" | "assembled" | "leaving" | "gone";

export function Splash() {
  const [phase, setPhase] = useState<Phase>("assembling");
  const ready = windowReady.value;
  useEffect(() => {
    const timer = setTimeout(() => setPhase((now) => (now === "assembling" ? "assembled" : now)), kAssembleMs);
    return () => clearTimeout(timer);
  }, []);
  useEffect(() => {
    if (phase === "assembled" && ready) setPhase("leaving");
  }, [phase, ready]);
  useEffect(() => {
    if (!ready || phase === "leaving" || phase === "gone") return;
    const leave = () => setPhase("leaving");
    window.addEventListener("pointerdown", leave, true);
    return () => window.removeEventListener("pointerdown", leave, true);
  }, [ready, phase]);
  useEffect(() => {
    if (phase !== "leaving") return;
    const timer = setTimeout(() => setPhase("gone"), kLeaveMs);
    return () => clearTimeout(timer);
  }, [phase]);
  if (phase === "gone") return null;
  return (
    <div class="splash" data-phase={phase} aria-hidden="true">
      <svg class="splash-mark" viewBox="0 0 64 64" width="96" height="96">
        <title>Varnell</title>
        <rect class="splash-tile" width="64" height="64" rx="14" fill="#101418" />
        <path class="splash-left" d="M14 16h9l9 24-5 10z" fill="#f2b134" />
        <path class="splash-right" d="M50 16h-9l-9 24 5 10z" fill="#f2b134" />
      </svg>
      <p class="splash-slogan">{sloganFor(typeof navigator === "object" ? navigator.language : "en")}</p>
    </div>
  );
}
