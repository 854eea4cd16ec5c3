// The body of a page that has no content yet: its name and tip.
import { t } from "../i18n";

export function Placeholder({ page }: { page: string }) {
  return (
    <section class="page-placeholder" data-page={page}>
      <h2>{t(`nav.${page}`)}</h2>
      <p>{t(`nav.tip.${page}`)}</p>
    </section>
  );
}
