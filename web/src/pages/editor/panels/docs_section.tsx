// The node panel's "Documentation": the entry's description, then each channel the widget
// reads that the registry knows, with its source, level, unit, description and formula.
import { channelProvenanceForGame, type WidgetDef, widgetChannels } from "../../../dashboard/catalogue";
import type { WidgetNode } from "../../../dashboard/document/types";
import { gameFeatures } from "../../../dashboard/templates";
import { currentLanguage, pick, t } from "../../../i18n";
import { type ChannelDef, channelById } from "../../../registry";
import { channelLabel, channelText } from "../../../viewer/channel_text";
import { kPacketNames } from "../../../viewer/frame/mount";
import { Section } from "./controls";

const kAms2Tyres = new Set(["tyres.fl.temperature", "tyres.fr.temperature", "tyres.rl.temperature", "tyres.rr.temperature"]);

// Automobilista 2 reports these differently from what the registry describes.
export function channelDescription(channel: ChannelDef, game: string): string {
  if (game === "ams2" && kAms2Tyres.has(channel.id)) return t("sessions.ams2Temperature");
  if (game === "ams2" && channel.id === "delta.live") return t("sessions.ams2Delta");
  return channelText(channel.description);
}

export function DocsSection(props: { node: WidgetNode; entry: WidgetDef; game: string }) {
  const lang = currentLanguage();
  const known = widgetChannels(props.entry, props.node).channels.flatMap((id) => channelById(id) ?? []);
  const levels = gameFeatures(props.game).unavailableList;
  return (
    <Section title={t("insp.docs")} id="docs">
      <p class="ep-doc">{channelText(pick(props.entry.description, lang))}</p>
      {known.map((channel) => (
        <div key={channel.id} class="ep-doc-channel" data-doc-channel={channel.id}>
          <div>
            <b>{channelLabel(channel, lang)}</b> <code>{channel.id}</code> <span class="ep-badge">{t(`source.${channelProvenanceForGame(props.game, channel.id)}`)}</span>
          </div>
          <div class="ep-muted">
            {levels && `${t("insp.requiresLabel")}: ${kPacketNames[channel.requires] ?? channel.requires}`}
            {channel.unit !== "" && ` · ${channel.unit}`}
          </div>
          <p>{channelDescription(channel, props.game)}</p>
          {channel.formula && <p class="ep-muted">{`${t("insp.formula")}: ${channel.formula}`}</p>}
        </div>
      ))}
    </Section>
  );
}
