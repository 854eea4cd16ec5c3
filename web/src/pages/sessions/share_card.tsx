// Sharing and collections: the way to the collector library and the name shared files carry.
import { ui } from "../../app/ui_store";
import { t } from "../../i18n";
import { settings } from "../../settings/current";

export const kMaxShareDriver = 40;

export function ShareCard({ technical }: { technical: boolean }) {
  const remote = settings.state.value.remote;
  return (
    <details class="sessions-card sessions-share" data-section="share" open={technical || undefined}>
      <summary>{t("share.sectionTitle")}</summary>
      <button type="button" title={t("librarySync.tip")} onClick={() => ui.setPage("engineer")}>
        {t("librarySync.title")}
      </button>
      <label title={t("share.help")}>
        {t("share.yourName")}
        <input
          type="text"
          data-field="share-name"
          maxLength={kMaxShareDriver}
          placeholder={t("remote.namePlaceholder")}
          value={remote.name}
          onInput={(event) => settings.set({ remote: { ...settings.value.remote, name: [...(event.currentTarget as HTMLInputElement).value].slice(0, kMaxShareDriver).join("") } })}
        />
      </label>
    </details>
  );
}
