// The guided tour: twelve steps over the pages, the page dimmed except a highlight around the
// step's target, and a card beside it. Escape finishes, the arrow keys step; finishing stores
// `tourDone` and returns to the page the tour began on.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import type { PageId } from "../app/pages";
import { ui } from "../app/ui_store";
import { t } from "../i18n";
import { settings } from "../settings/current";
import { type Box, cardPlace, kCardSize, kHighlightPad, kTourSteps } from "./flow";

// The first element marked with the target name that has a size; a hidden navigation button
// stands behind the "More" button.
function findTarget(name: string | undefined): HTMLElement | null {
  if (!name) return null;
  const sized = (selector: string) =>
    Array.from(document.querySelectorAll<HTMLElement>(selector)).find((element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    }) ?? null;
  const found = sized(`[data-tour="${name}"]`);
  if (found || !name.startsWith("nav-")) return found;
  return sized('[data-tour="nav-more"]');
}

const boxOf = (element: HTMLElement | null): Box | null => {
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
};

const sameBox = (a: Box | null, b: Box | null) => a === b || (a !== null && b !== null && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);

export function Tour({ step }: { step: number }) {
  const startPage = useRef<PageId>(ui.page.value);
  const card = useRef<HTMLDivElement>(null);
  const [target, setTarget] = useState<Box | null>(null);
  const [cardSize, setCardSize] = useState(kCardSize);
  const current = kTourSteps[step] ?? kTourSteps[0];
  const last = step === kTourSteps.length - 1;

  const finish = () => {
    settings.set({ tourDone: 1 });
    ui.tourStep.value = null;
    ui.setPage(startPage.current);
  };
  const go = (next: number) => {
    if (next >= kTourSteps.length) finish();
    else if (next >= 0) ui.tourStep.value = next;
  };

  useEffect(() => {
    if (current?.page && ui.page.value !== current.page) ui.setPage(current.page);
  }, [current]);

  // Follows the target on every animation frame; scrolls it into view once per step.
  useEffect(() => {
    let frame = 0;
    let scrolled = false;
    let shown: Box | null = null;
    const follow = () => {
      const element = findTarget(current?.target);
      if (element && !scrolled) {
        element.scrollIntoView({ block: "nearest", inline: "nearest" });
        scrolled = true;
      }
      const box = boxOf(element);
      if (!sameBox(box, shown)) {
        shown = box;
        setTarget(box);
      }
      frame = requestAnimationFrame(follow);
    };
    follow();
    return () => cancelAnimationFrame(frame);
  }, [current]);

  useEffect(() => {
    const measured = card.current?.getBoundingClientRect();
    if (measured && measured.width > 0 && (measured.width !== cardSize.width || measured.height !== cardSize.height))
      setCardSize({ width: measured.width, height: measured.height });
  });

  // Bound as soon as the card renders, not after the next frame, so a key pressed right away
  // counts.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") finish();
      else if (event.key === "ArrowRight") go(step + 1);
      else if (event.key === "ArrowLeft" && step > 0) go(step - 1);
      else return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  if (!current) return null;
  const view = { width: window.innerWidth, height: window.innerHeight };
  const place = cardPlace(target, cardSize, view);
  const total = kTourSteps.length;
  return (
    <div class="tour" data-tour-step={current.id}>
      {target ? (
        <div
          class="tour-highlight"
          style={{
            left: `${target.left - kHighlightPad}px`,
            top: `${target.top - kHighlightPad}px`,
            width: `${target.width + 2 * kHighlightPad}px`,
            height: `${target.height + 2 * kHighlightPad}px`,
          }}
        />
      ) : (
        <div class="tour-dim" />
      )}
      <div class="tour-card" ref={card} role="dialog" aria-label={t(`tour.${current.id}.title`)} style={{ left: `${place.left}px`, top: `${place.top}px` }}>
        <div class="tour-dots" role="img" aria-label={t("tour.progress", { n: step + 1, total })}>
          {kTourSteps.map((entry, at) => (
            <span key={entry.id} data-on={at === step ? "yes" : "no"} />
          ))}
        </div>
        <h2>{t(`tour.${current.id}.title`)}</h2>
        <p>{t(`tour.${current.id}.body`)}</p>
        <div class="tour-buttons">
          <button type="button" data-action="skip" onClick={finish}>
            {last ? t("tour.close") : t("tour.skip")}
          </button>
          <span class="tour-count">
            {step + 1} / {total}
          </span>
          {step > 0 && (
            <button type="button" data-action="back" onClick={() => go(step - 1)}>
              {t("tour.back")}
            </button>
          )}
          <button type="button" class="primary" data-action="next" onClick={() => go(step + 1)}>
            {step === 0 ? t("tour.start") : last ? t("tour.done") : t("tour.next")}
          </button>
        </div>
      </div>
    </div>
  );
}
