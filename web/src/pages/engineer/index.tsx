// The Remote engineer page. It ships with the app, so only this shell is in the first script:
// the cards, the following layout and the tower are a chunk fetched when the page first shows.
import { lazyModule } from "../../app/lazy_module";
import { t } from "../../i18n";

const body = lazyModule(() => import("./body"));

export function EngineerPage() {
  const loaded = body();
  return (
    <div class="page engineer-page">
      <h2 class="page-title" title={t("remote.intro")}>
        {t("remote.title")}
      </h2>
      {loaded && <loaded.default />}
    </div>
  );
}
