// The boards legend under a track map: one chip per source in the map's own badge colours.
import { t } from "../i18n";
import { kBoardStyles } from "../trackmap/boards";
import { kLegendSources, legendKey } from "./geometry";
import "./boards.css";

export function BoardsLegend() {
  return (
    <div class="boards-legend" title={t("boards.legendHint")}>
      <span>{t("boards.legend")}</span>
      {kLegendSources.map((source) => {
        const style = kBoardStyles[source];
        return (
          <span
            key={source}
            class="boards-chip"
            data-source={source}
            style={{ background: style.fill, color: style.text, borderColor: style.edge, borderStyle: style.dashed ? "dashed" : "solid" }}
          >
            {t(legendKey(source))}
          </span>
        );
      })}
    </div>
  );
}
