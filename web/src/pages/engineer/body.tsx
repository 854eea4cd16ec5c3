// The engineer page's body, a chunk of its own: the following layout while following, else the
// sharing and connection cards side by side; below them, folded, the library sync card and the
// privacy note.
import { t } from "../../i18n";
import { installedRemote } from "../../remote/installed";
import { ConnectionCard, SharingCard } from "./cards";
import { FollowingLayout } from "./following";
import { LibrarySyncCard } from "./sync_card";

export default function EngineerBody() {
  const store = installedRemote.value;
  if (!store) return null;
  const following = store.status.value.role === "engineer";
  return (
    <>
      {following ? (
        <FollowingLayout store={store} />
      ) : (
        <div class="remote-cards">
          <SharingCard store={store} />
          <ConnectionCard store={store} />
        </div>
      )}
      <details class="remote-more">
        <summary>{t("common.moreOptions")}</summary>
        <LibrarySyncCard store={store} />
        <p class="hint">{t("remote.privacy")}</p>
      </details>
    </>
  );
}
