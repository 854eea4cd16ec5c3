// The channel picker shared by channel options, rules and alerts: a button with the chosen
// channel's label and id that opens a searchable list (./channel_list); a press outside closes it.
import { useEffect, useRef, useState } from "preact/hooks";

import { dashboardStore } from "../../../dashboard/live";
import { currentLanguage, t } from "../../../i18n";
import { type ChannelDef, type ChannelKind, channelById } from "../../../registry";
import { settings } from "../../../settings/current";
import { channelLabel, channelText } from "../../../viewer/channel_text";
import { channelBadges, listChannels } from "./channel_list";

function tooltip(channel: ChannelDef, provenance: string): string {
  const lines = [channel.id, channelText(channel.description)];
  if (provenance === "DERIVED" && channel.formula) lines.push(`${t("insp.formula")}: ${channel.formula}`);
  return lines.filter((line) => line !== "").join("\n");
}

export function ChannelPicker(props: { value: string; kinds?: readonly ChannelKind[] | undefined; onChange: (id: string) => void; field?: string | undefined }) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const lang = currentLanguage();
  const game = dashboardStore.game.value;
  const chosen = props.value === "" ? undefined : channelById(props.value);

  useEffect(() => {
    if (!open) return undefined;
    const outside = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [open]);

  const rows = open ? listChannels({ game, value: props.value, kinds: props.kinds, showSingleSource: settings.value.showSingleSource, search }) : [];
  return (
    <div class="ep-picker" ref={box} data-picker={props.field}>
      <button type="button" class="ep-picker-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{chosen ? channelLabel(chosen, lang) : props.value === "" ? t("insp.pickChannel") : props.value}</span>
        {props.value !== "" && <small>{props.value}</small>}
      </button>
      {open && (
        <div class="ep-picker-list">
          <input
            type="search"
            value={search}
            placeholder={t("common.search")}
            ref={(input) => input?.focus()}
            onInput={(event) => setSearch((event.target as HTMLInputElement).value)}
            onKeyDown={(event) => {
              if (event.key === "Escape") {
                event.stopPropagation();
                setOpen(false);
              }
            }}
          />
          <ul>
            {rows.map((row) => {
              if (row.kind === "heading")
                return (
                  <li key={`h:${row.category}`} class="ep-picker-heading">
                    {row.category}
                  </li>
                );
              const badges = channelBadges(row.channel, game);
              return (
                <li key={row.channel.id}>
                  <button
                    type="button"
                    data-channel={row.channel.id}
                    aria-pressed={row.channel.id === props.value}
                    title={tooltip(row.channel, badges.source.provenance)}
                    onClick={() => {
                      props.onChange(row.channel.id);
                      setOpen(false);
                    }}
                  >
                    <span>{channelLabel(row.channel, lang)}</span>
                    <span class={`ep-badge ep-src-${badges.source.provenance.toLowerCase()}`}>{badges.source.letter}</span>
                    {badges.level !== undefined && <span class="ep-badge">{badges.level}</span>}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}
