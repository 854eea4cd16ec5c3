// The Layers panel: the screen's node tree (./layers), selection by click, the stacking, lock
// and hide actions, and the inline name field (double click or F2).
import { ArrowDown, ArrowUp, ChevronDown, ChevronRight, Eye, EyeOff, Lock, LockOpen, Monitor } from "lucide-preact";
import { useRef, useState } from "preact/hooks";

import { ui } from "../../../app/ui_store";
import { patchNodes, reorderNodes } from "../../../dashboard/edit";
import type { DashboardScreen, WidgetNode } from "../../../dashboard/document/types";
import { t } from "../../../i18n";
import { commitView } from "./commit";
import { LayerIcon } from "./layer_icon";
import { layerIndent, layerRows } from "./layers";

export function toggledSelection(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((one) => one !== id) : [...selection, id];
}

function NameField(props: { node: WidgetNode; onDone: (name: string | null) => void }) {
  const [text, setText] = useState(props.node.name);
  const done = useRef(false);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    props.onDone(value);
  };
  return (
    <input
      type="text"
      class="ep-layer-name"
      value={text}
      ref={(input) => input?.focus()}
      onInput={(event) => setText((event.target as HTMLInputElement).value)}
      onBlur={(event) => finish((event.target as HTMLInputElement).value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") finish((event.target as HTMLInputElement).value);
        else if (event.key === "Escape") finish(null);
      }}
    />
  );
}

export function LayersPanel(props: { screen: DashboardScreen; position: number }) {
  const { screen, position } = props;
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  const [naming, setNaming] = useState<string | null>(null);
  const selection = ui.selection.value;
  const rows = layerRows(screen.nodes, closed);
  const layer = (id: string, patch: Partial<WidgetNode>) => commitView("layer", (doc) => patchNodes(doc, position, { [id]: patch }));
  const rename = (node: WidgetNode, name: string | null) => {
    setNaming(null);
    if (name !== null && name !== node.name) layer(node.id, { name });
  };
  return (
    <div class="ep-layers" data-panel="layers" role="tree">
      <div class="ep-layer-root">
        <Monitor size={14} aria-hidden="true" />
        <span>{screen.name}</span>
      </div>
      {rows.length === 0 && <p class="ep-muted">{t("editor.empty.body")}</p>}
      {rows.map(({ node, depth, parent }) => {
        const selected = selection.includes(node.id);
        return (
          <div
            key={node.id}
            class={`ep-layer${selected ? " selected" : ""}${node.hidden ? " hidden" : ""}`}
            data-layer={node.id}
            data-depth={depth}
            role="treeitem"
            aria-selected={selected}
            aria-level={depth}
            aria-expanded={parent ? !closed.has(node.id) : undefined}
            tabIndex={0}
            style={{ paddingLeft: `${layerIndent(depth)}px` }}
            onClick={(event) => {
              const toggle = event.shiftKey || event.ctrlKey || event.metaKey || ui.multiSelect.value;
              ui.selection.value = toggle ? toggledSelection(ui.selection.value, node.id) : [node.id];
            }}
            onDblClick={() => setNaming(node.id)}
            onKeyDown={(event) => {
              if (event.key === "F2") {
                event.preventDefault();
                setNaming(node.id);
              }
            }}
          >
            {parent ? (
              <button
                type="button"
                class="ep-chevron"
                aria-expanded={!closed.has(node.id)}
                onClick={(event) => {
                  event.stopPropagation();
                  const next = new Set(closed);
                  if (!next.delete(node.id)) next.add(node.id);
                  setClosed(next);
                }}
              >
                {closed.has(node.id) ? <ChevronRight size={12} aria-hidden="true" /> : <ChevronDown size={12} aria-hidden="true" />}
              </button>
            ) : (
              <span class="ep-chevron" />
            )}
            <LayerIcon type={node.type} />
            {naming === node.id ? <NameField node={node} onDone={(name) => rename(node, name)} /> : <span class="ep-layer-label">{node.name === "" ? node.type : node.name}</span>}
            <span class="ep-layer-actions">
              <button
                type="button"
                data-action="forward"
                title={t("menu.bringForward")}
                onClick={(event) => {
                  event.stopPropagation();
                  commitView("reorder", (doc) => reorderNodes(doc, position, [node.id], "forward"));
                }}
              >
                <ArrowUp size={12} aria-hidden="true" />
              </button>
              <button
                type="button"
                data-action="backward"
                title={t("menu.sendBackward")}
                onClick={(event) => {
                  event.stopPropagation();
                  commitView("reorder", (doc) => reorderNodes(doc, position, [node.id], "backward"));
                }}
              >
                <ArrowDown size={12} aria-hidden="true" />
              </button>
              <button
                type="button"
                data-action="lock"
                aria-pressed={node.locked}
                title={t(node.locked ? "menu.unlock" : "menu.lock")}
                onClick={(event) => {
                  event.stopPropagation();
                  layer(node.id, { locked: !node.locked });
                }}
              >
                {node.locked ? <Lock size={12} aria-hidden="true" /> : <LockOpen size={12} aria-hidden="true" />}
              </button>
              <button
                type="button"
                data-action="hide"
                aria-pressed={node.hidden}
                title={t(node.hidden ? "menu.show" : "menu.hide")}
                onClick={(event) => {
                  event.stopPropagation();
                  layer(node.id, { hidden: !node.hidden });
                }}
              >
                {node.hidden ? <EyeOff size={12} aria-hidden="true" /> : <Eye size={12} aria-hidden="true" />}
              </button>
            </span>
          </div>
        );
      })}
    </div>
  );
}
