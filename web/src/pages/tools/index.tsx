// The Tools page for the current game: the setup calculator, the fuel calculator and the race
// strategy planner. Each calculator is keyed by the game, so a game change starts it afresh.
import { useState } from "preact/hooks";

import { dashboardStore } from "../../dashboard/live";
import { t } from "../../i18n";
import { gameById } from "../../registry";
import { setupKind } from "../../setups/setup_calc";
import { gameFuelUnit } from "../../strategy/fuel";
import { StrategyPlanner } from "../../strategy/planner";
import { FuelCalculator } from "./fuel_calculator";
import { SetupCalculator } from "./setup_calculator";
import { toolsText } from "./texts";
import "./tools.css";

type Tab = "calculators";

export default function ToolsPage() {
  const game = dashboardStore.game.value;
  const [tab, setTab] = useState<Tab>("calculators");
  const kind = setupKind(game);
  const short = gameById(game)?.short;
  return (
    <section class="tools-page" data-page="tools" data-game={game}>
      <h2>
        {t("tools.title")}
        {short ? ` · ${short}` : ""}
      </h2>
      <div class="tools-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "calculators"} title={t("tools.tabTip.calculators")} onClick={() => setTab("calculators")}>
          {toolsText("tab.calculators")}
        </button>
      </div>
      <div class="tools-calculators" key={game}>
        {kind === null ? (
          <p class="tools-hint" data-tools="no-calculator">
            {t("tools.noSetupHere")}
          </p>
        ) : (
          <SetupCalculator kind={kind} />
        )}
        <div class="tools-column">
          <FuelCalculator game={game} />
          <StrategyPlanner unit={gameFuelUnit(game)} game={game} />
        </div>
      </div>
    </section>
  );
}
