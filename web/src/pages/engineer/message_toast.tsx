// The engineer's message shown to the driver (main window): a button styled by its kind that
// a click dismisses; it dismisses itself after its kind's time while it is still the one shown.
import { Headset } from "lucide-preact";
import { useEffect } from "preact/hooks";

import { t } from "../../i18n";
import { installedRemote } from "../../remote/installed";
import { bannerDuration } from "../overlay/banner";

export function EngineerMessageToast() {
  const store = installedRemote.value;
  const message = store?.message.value ?? null;
  useEffect(() => {
    if (!store || !message) return;
    const timer = setTimeout(() => {
      if (store.message.value?.id === message.id) store.dismiss();
    }, bannerDuration(message.kind));
    return () => clearTimeout(timer);
  }, [store, message]);
  if (!store || !message) return null;
  return (
    <button type="button" class="engineer-toast" data-kind={message.kind} aria-live="assertive" onClick={() => store.dismiss()}>
      <Headset size={18} aria-hidden="true" />
      <span class="engineer-toast-label">{t("remote.fromEngineer")}</span>
      <span class="engineer-toast-text">{message.text}</span>
    </button>
  );
}
