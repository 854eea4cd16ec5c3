// The game overlay's edit mode: the dimmed window with a grab box and a resize grip on every
// top-level widget of the overlay screen, and the edit bar. A drag stays local until release,
// which makes the one document change and the one save.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import type { DashboardDocument } from "../../dashboard/document/types";
import { call } from "../../host";
import { t } from "../../i18n";
import type { StageFit } from "./crop";
import { dragTo, type DragMode, type EditDrag, kIdleEditMs, releaseDrag, startDrag } from "./edit_drag";
import { IdleTimer } from "./idle";
import { kGameOverlayPosition } from "./target";

export interface EditLayerProps {
  doc: DashboardDocument;
  fit: StageFit;
  shortcut: string;
  onRelease: (doc: DashboardDocument) => void;
}

function leaveEditing(): void {
  call("overlay_edit", { editing: false }).catch(() => undefined);
}

export function EditLayer({ doc, fit, shortcut, onRelease }: EditLayerProps) {
  // The drag lives in a ref too: pointer events can arrive faster than renders.
  const [drag, setDragState] = useState<EditDrag | undefined>(undefined);
  const dragRef = useRef<EditDrag | undefined>(undefined);
  const setDrag = (next: EditDrag | undefined) => {
    dragRef.current = next;
    setDragState(next);
  };
  const [hovered, setHovered] = useState<string | undefined>(undefined);
  const idle = useMemo(() => new IdleTimer(kIdleEditMs, leaveEditing), []);
  const nodes = (doc.screens[kGameOverlayPosition]?.nodes ?? []).filter((node) => node.parentId === null && !node.hidden && !node.locked);

  useEffect(() => {
    idle.start();
    const onKey = (event: KeyboardEvent) => {
      idle.touch();
      if (event.key === "Escape") leaveEditing();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      idle.stop();
      window.removeEventListener("keydown", onKey);
    };
  }, [idle]);

  const press = (event: PointerEvent, id: string, mode: DragMode) => {
    const node = nodes.find((each) => each.id === id);
    if (!node) return;
    event.preventDefault();
    event.stopPropagation();
    idle.touch();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    setDrag(startDrag(id, mode, event.clientX, event.clientY, node));
  };
  const move = (event: PointerEvent) => {
    idle.touch();
    const running = dragRef.current;
    if (running) setDrag(dragTo(running, event.clientX, event.clientY, fit.scale, doc.canvas));
  };
  const release = () => {
    const running = dragRef.current;
    if (!running) return;
    const next = releaseDrag(doc, running, Date.now);
    setDrag(undefined);
    if (next) onRelease(next);
  };

  return (
    <div class="overlay-edit" onPointerMove={move} onPointerUp={release} onPointerCancel={release} onPointerDown={() => idle.touch()}>
      {nodes.map((node) => {
        const rect = drag?.id === node.id ? drag.live : node;
        const active = drag?.id === node.id || hovered === node.id;
        return (
          <div
            key={node.id}
            class={`overlay-grab${active ? " active" : ""}`}
            data-node={node.id}
            title={node.name}
            style={{
              left: `${fit.left + rect.x * fit.scale}px`,
              top: `${fit.top + rect.y * fit.scale}px`,
              width: `${rect.width * fit.scale}px`,
              height: `${rect.height * fit.scale}px`,
            }}
            onPointerDown={(event) => press(event, node.id, "move")}
            onPointerEnter={() => setHovered(node.id)}
            onPointerLeave={() => setHovered((shown) => (shown === node.id ? undefined : shown))}
          >
            <span class="overlay-grab-name">{node.name}</span>
            <button type="button" class="overlay-grip" aria-label={t("overlay.game.resize")} onPointerDown={(event) => press(event, node.id, "size")} />
          </div>
        );
      })}
      <div class="overlay-edit-bar" role="toolbar">
        <strong>{t("overlay.game.editing")}</strong>
        <span>{nodes.length > 0 || (doc.screens[kGameOverlayPosition]?.nodes.length ?? 0) > 0 ? t("overlay.game.editHint", { key: shortcut }) : t("overlay.game.editEmpty")}</span>
        <button type="button" onClick={leaveEditing}>
          {t("overlay.game.done")}
        </button>
      </div>
    </div>
  );
}
