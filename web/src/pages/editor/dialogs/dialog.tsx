// The editor's modal dialog: a backdrop, a titled box of a given width and a close button;
// Escape, the close button or a press on the backdrop closes it. Its role keeps the editor's
// shortcuts off while it is open.
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";

import { t } from "../../../i18n";

export function Dialog(props: { title: string; width: number; onClose: () => void; name: string; children: ComponentChildren }) {
  const { onClose } = props;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);
  return (
    <div
      class="ep-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div class="ep-dialog" role="dialog" aria-modal="true" aria-label={props.title} data-dialog={props.name} style={{ width: `min(${props.width}px, 96vw)` }}>
        <div class="ep-dialog-head">
          <h2>{props.title}</h2>
          <button type="button" class="ed-icon" data-action="close-dialog" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div class="ep-dialog-body">{props.children}</div>
      </div>
    </div>
  );
}
