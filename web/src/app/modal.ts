// A modal that owns the keyboard: every key is swallowed except Enter or Space on one of its
// buttons (when allowed), and Tab puts the focus back inside it.
export function trapKeys(dialog: () => HTMLElement | null, buttonsWork: boolean): () => void {
  const onKey = (event: KeyboardEvent) => {
    const box = dialog();
    if (!box) return;
    const target = event.target instanceof HTMLElement ? event.target : null;
    const onButton = target !== null && box.contains(target) && target.tagName === "BUTTON";
    if (buttonsWork && onButton && (event.key === "Enter" || event.key === " ")) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Tab") (box.querySelector<HTMLElement>("button") ?? box).focus();
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}
