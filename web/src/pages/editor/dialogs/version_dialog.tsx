// "Versions": save a named version, the list with restore and delete, and the fresh start.
// Saving and deleting are hidden while this app follows a driver. Acts on the stored document.
import { useEffect, useState } from "preact/hooks";

import { toasts } from "../../../app/stores";
import { followingDriver } from "../../../dashboard/document";
import type { VersionInfo } from "../../../dashboard/document";
import { dashboardStore, documentVersions } from "../../../dashboard/live";
import { currentLanguage, t } from "../../../i18n";
import { commitStored } from "../panels/commit";
import { Dialog } from "./dialog";
import { restoreVersion, startOverDocument } from "./version_actions";
import { versionTime } from "./version_time";

export function VersionDialog(props: { onClose: () => void }) {
  const game = dashboardStore.game.value;
  const following = followingDriver.value;
  const lang = currentLanguage();
  const [list, setList] = useState<{ game: string; versions: VersionInfo[] } | null>(null);
  const [name, setName] = useState("");
  const [confirming, setConfirming] = useState(false);
  const reload = () => {
    const asked = dashboardStore.game.value;
    setList(null);
    void documentVersions.listVersions().then((versions) => {
      if (dashboardStore.game.value === asked) setList({ game: asked, versions });
    });
  };
  useEffect(reload, [game]);
  const label = (version: VersionInfo) => (version.label === "" ? t("version.manual") : version.label);
  const when = (version: VersionInfo) => versionTime(version.at, Date.now(), lang);

  return (
    <Dialog title={t("version.title")} width={560} name="versions" onClose={props.onClose}>
      <p class="ep-muted">{t("version.help", { n: dashboardStore.past.length })}</p>
      {!following && (
        <div class="ep-row">
          <input
            type="text"
            data-field="version-name"
            value={name}
            placeholder={t("version.namePlaceholder")}
            onInput={(event) => setName((event.target as HTMLInputElement).value)}
          />
          <button
            type="button"
            data-action="save-version"
            onClick={() => {
              const chosen = name.trim() === "" ? t("version.manual") : name.trim();
              void documentVersions.saveVersion(chosen).then((saved) => {
                if (saved === undefined) return;
                setName("");
                toasts.push(t("version.saved"), "success");
                reload();
              });
            }}
          >
            {t("version.saveNow")}
          </button>
        </div>
      )}
      <div class="ep-versions" data-list="versions">
        {list === null ? (
          <p class="ep-muted">…</p>
        ) : list.versions.length === 0 ? (
          <p class="ep-muted">{t("version.empty")}</p>
        ) : (
          list.versions.map((version) => (
            <div key={version.id} class="ep-version" data-version={version.id}>
              <span class="ep-version-label">{label(version)}</span>
              <span class="ep-muted">{when(version)}</span>
              <button
                type="button"
                data-action="restore-version"
                onClick={() => {
                  void restoreVersion({ store: dashboardStore, loadVersion: (id) => documentVersions.loadVersion(id), lang, now: Date.now }, version.id, list.game).then(
                    (outcome) => {
                      if (outcome === "dropped") return;
                      if (outcome === "broken") {
                        toasts.push(t("version.broken"), "error");
                        return;
                      }
                      toasts.push(t("version.restored", { when: when(version) }), "success");
                      props.onClose();
                    },
                  );
                }}
              >
                {t("version.restore")}
              </button>
              {!following && (
                <button
                  type="button"
                  class="ep-remove"
                  data-action="delete-version"
                  title={t("common.delete")}
                  onClick={() => void documentVersions.deleteVersion(version.id).then(reload)}
                >
                  ×
                </button>
              )}
            </div>
          ))
        )}
      </div>
      {confirming ? (
        <div class="ep-confirm">
          <p>{t("version.resetConfirm")}</p>
          <button
            type="button"
            class="primary"
            data-action="reset-yes"
            onClick={() => {
              const gameNow = dashboardStore.game.value;
              commitStored("reset dashboard", (doc) => startOverDocument(doc, currentLanguage(), gameNow, Date.now()));
              toasts.push(t("version.resetDone"), "success");
              props.onClose();
            }}
          >
            {t("version.resetYes")}
          </button>
          <button type="button" data-action="reset-cancel" onClick={() => setConfirming(false)}>
            {t("common.cancel")}
          </button>
        </div>
      ) : (
        <button type="button" data-action="reset" onClick={() => setConfirming(true)}>
          {t("version.reset")}
        </button>
      )}
    </Dialog>
  );
}
