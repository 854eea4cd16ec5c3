// The canvas's context menu: six groups of commands, disabled as the commands are, with the
// shortcut texts on devices with a keyboard. Presses in its first 350 ms are ignored so the
// finger that opened it neither closes it nor chooses an item.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { menuPlacement, type Point } from "../../dashboard/edit/geometry";
import { currentPlatform, shortcutText } from "../../host/platform";
import { t } from "../../i18n";
import { type CommandId, type CommandState, isAvailable, selectedNodes } from "./commands";

export const kMenuIgnoreMs = 350;

interface Item {
  id: CommandId;
  key: string;
  shortcut?: string;
}

export function menuGroups(state: CommandState): Item[][] {
  const selected = selectedNodes(state);
  const locked = selected.some((node) => node.locked);
  const hidden = selected.some((node) => node.hidden);
  return [
    [
      { id: "copy", key: "menu.copy", shortcut: "Mod+C" },
      { id: "cut", key: "menu.cut", shortcut: "Mod+X" },
      { id: "paste", key: "menu.paste", shortcut: "Mod+V" },
      { id: "duplicate", key: "menu.duplicate", shortcut: "Mod+D" },
      { id: "delete", key: "menu.delete", shortcut: "⌫" },
    ],
    [locked ? { id: "unlock", key: "menu.unlock" } : { id: "lock", key: "menu.lock" }, hidden ? { id: "show", key: "menu.show" } : { id: "hide", key: "menu.hide" }],
    [
      { id: "front", key: "menu.bringToFront", shortcut: "Mod+Shift+]" },
      { id: "forward", key: "menu.bringForward", shortcut: "Mod+]" },
      { id: "backward", key: "menu.sendBackward", shortcut: "Mod+[" },
      { id: "back", key: "menu.sendToBack", shortcut: "Mod+Shift+[" },
    ],
    [
      { id: "group", key: "menu.group", shortcut: "Mod+G" },
      { id: "ungroup", key: "menu.ungroup", shortcut: "Mod+Shift+G" },
    ],
    [
      { id: "alignLeft", key: "menu.alignLeft" },
      { id: "alignCenter", key: "menu.alignCenter" },
      { id: "alignRight", key: "menu.alignRight" },
      { id: "alignTop", key: "menu.alignTop" },
      { id: "alignMiddle", key: "menu.alignMiddle" },
      { id: "alignBottom", key: "menu.alignBottom" },
      { id: "distributeH", key: "menu.distributeH" },
      { id: "distributeV", key: "menu.distributeV" },
    ],
    [{ id: "selectAll", key: "menu.selectAll", shortcut: "Mod+A" }],
  ];
}

// "⌫" stands alone; the rest follow the platform rule (⌘ on Apple systems, Ctrl+ elsewhere).
export function menuShortcut(combo: string): string {
  return combo === "⌫" ? combo : shortcutText(combo, currentPlatform(), typeof navigator === "object" ? navigator.platform : "");
}

export interface MenuProps {
  at: Point;
  state: CommandState;
  keyboard: boolean;
  onChoose: (id: CommandId) => void;
  onClose: () => void;
}

export function ContextMenu({ at, state, keyboard, onChoose, onClose }: MenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const openedAt = useRef(performance.now());
  const [place, setPlace] = useState<{ x: number; y: number; maxHeight: number }>({ x: at.x, y: at.y, maxHeight: window.innerHeight - 16 });
  const fresh = () => performance.now() - openedAt.current < kMenuIgnoreMs;

  useLayoutEffect(() => {
    openedAt.current = performance.now();
    const box = ref.current?.getBoundingClientRect();
    setPlace(menuPlacement(at, { width: box?.width ?? 220, height: box?.height ?? 400 }, { width: window.innerWidth, height: window.innerHeight }));
  }, [at.x, at.y]);

  useEffect(() => {
    const outside = (event: PointerEvent) => {
      if (fresh()) return;
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      onClose();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        onClose();
      }
    };
    const blur = () => onClose();
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", key, true);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", key, true);
      window.removeEventListener("blur", blur);
    };
  }, [onClose]);

  return (
    <div ref={ref} class="ed-menu" role="menu" style={{ left: `${place.x}px`, top: `${place.y}px`, maxHeight: `${place.maxHeight}px` }}>
      {menuGroups(state).map((group, at) => (
        <div key={group[0]?.id ?? at} class="ed-menu-group">
          {group.map((item) => (
            <button
              key={item.id}
              type="button"
              role="menuitem"
              data-command={item.id}
              disabled={!isAvailable(item.id, state)}
              onClick={() => {
                if (fresh()) return;
                onClose();
                onChoose(item.id);
              }}
            >
              <span>{t(item.key)}</span>
              {keyboard && item.shortcut && <kbd>{menuShortcut(item.shortcut)}</kbd>}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
