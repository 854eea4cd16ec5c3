// The editor's right column: the Properties, Layers and Screen panels over the current screen.
// Properties and Layers show the editing view, Screen the stored document.
import { ui } from "../../../app/ui_store";
import "./panels.css";
import type { DashboardDocument } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import type { AppliedTheme } from "../../../viewer/themes";
import { LayersPanel } from "./layers_panel";
import { MultiPanel } from "./multi_panel";
import { NodePanel } from "./node_panel";
import { ScreenPanel } from "./screen_panel";
import { StreamPanel } from "./stream_panel";

export interface PanelProps {
  tab: string;
  view: DashboardDocument;
  stored: DashboardDocument;
  position: number;
  theme: AppliedTheme;
  game: string;
}

export type ColumnProps = Omit<PanelProps, "tab">;

// The tabs and the shown panel; the tab is read here so that switching it redraws only the
// column, not the page.
export function RightColumn(props: ColumnProps) {
  const tab = ui.rightTab.value;
  return (
    <div class="ed-panel">
      <div class="ed-tabs" role="tablist">
        {(["properties", "layers", "screen"] as const).map((one) => (
          <button key={one} type="button" role="tab" aria-selected={tab === one} onClick={() => (ui.rightTab.value = one)}>
            {t(one === "properties" ? "editor.inspector" : one === "layers" ? "editor.layers" : "editor.screen")}
          </button>
        ))}
      </div>
      <div class="ed-tab-body" role="tabpanel">
        <PanelBody tab={tab} {...props} />
      </div>
    </div>
  );
}

export function PanelBody(props: PanelProps) {
  const { tab, view, stored, position, theme, game } = props;
  const screen = view.screens[position];
  if (tab === "screen") return <ScreenPanel doc={stored} position={position} palette={theme.palette} />;
  if (!screen) return null;
  if (tab === "layers") return <LayersPanel screen={screen} position={position} />;
  const selection = ui.selection.value.filter((id) => screen.nodes.some((node) => node.id === id));
  if (selection.length === 0) return <StreamPanel screen={position} />;
  if (selection.length > 1) return <MultiPanel key={selection.join(",")} nodes={screen.nodes} selection={selection} screen={position} theme={theme} />;
  const node = screen.nodes.find((one) => one.id === selection[0]);
  return node ? <NodePanel key={node.id} node={node} screen={position} theme={theme} game={game} /> : null;
}
