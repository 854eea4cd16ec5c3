// The Tools page for the current game: the setup calculator, the fuel calculator and the race
// strategy planner, the setup library and the setup A/B comparison. Each calculator is keyed by
// the game, and the setup tabs by the game and the role, so a change starts them afresh.
import { useState } from "preact/hooks";

import { followingDriver } from "../../dashboard/document/follow";
import { dashboardStore } from "../../dashboard/live";
import { t } from "../../i18n";
import { gameById } from "../../registry";
import { currentRoleKey } from "../../setups/role_key";
import { setupKind } from "../../setups/setup_calc";
import { gameFuelUnit } from "../../strategy/fuel";
import { StrategyPlanner } from "../../strategy/planner";
import { CompareTab } from "./compare_tab";
import { FuelCalculator } from "./fuel_calculator";
import { LibraryTab } from "./library_tab";
import { SetupCalculator } from "./setup_calculator";
import { toolsText } from "./texts";
import "./tools.css";

type Tab = "calculators" | "setups" | "comparison";

export default function ToolsPage() {
  const game = dashboardStore.game.value;
  const [tab, setTab] = useState<Tab>("calculators");
  const kind = setupKind(game);
  const short = gameById(game)?.short;
  const following = followingDriver.value;
  const setupsKey = `${game}:${currentRoleKey()}`;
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
        <button type="button" role="tab" data-tab-button="setups" aria-selected={tab === "setups"} title={t("tools.tabTip.setups")} onClick={() => setTab("setups")}>
          {t("setupLibrary.title")}
        </button>
        <button
          type="button"
          role="tab"
          data-tab-button="comparison"
          aria-selected={tab === "comparison"}
          title={t("tools.tabTip.comparison")}
          onClick={() => setTab("comparison")}
        >
          {t("setupCompare.title")}
        </button>
      </div>
      {tab === "setups" && <LibraryTab key={setupsKey} game={game} readOnly={following} />}
      {tab === "comparison" && <CompareTab key={setupsKey} game={game} />}
      <div class="tools-calculators" key={game} hidden={tab !== "calculators"}>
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
