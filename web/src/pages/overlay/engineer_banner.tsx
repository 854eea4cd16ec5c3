// The engineer's message over the game; it lets the pointer through.
import { Headset } from "lucide-preact";

import { t } from "../../i18n";
import type { Banner } from "./banner";

export function EngineerBanner({ banner }: { banner: Banner }) {
  return (
    <div class="overlay-banner" data-kind={banner.kind} role="status">
      <Headset size={22} aria-hidden="true" />
      <span class="overlay-banner-from">{t("remote.fromEngineer")}</span>
      <span class="overlay-banner-text">{banner.text}</span>
    </div>
  );
}
