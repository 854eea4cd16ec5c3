// The braking boards' legend: one chip per source in the badges' own colours.
import { t } from "../../i18n";
import { kBoardStyles } from "../../trackmap";
import type { BoardSource } from "../../trackmap/map";

const kLegendOrder: readonly BoardSource[] = ["estimated", "confirmed", "community", "mine"];

export function BoardLegend() {
  return (
    <p class="study-board-legend" data-study="board-legend" title={t("boards.legendHint")}>
      <span>{t("boards.legend")}</span>
      {kLegendOrder.map((source) => {
        const style = kBoardStyles[source];
        return (
          <span
            key={source}
            class="study-board-chip"
            data-board-source={source}
            style={{ background: style.fill, color: style.text, borderColor: style.edge, borderStyle: style.dashed ? "dashed" : "solid" }}
          >
            {t(`boards.source.${source}`)}
          </span>
        );
      })}
    </p>
  );
}
