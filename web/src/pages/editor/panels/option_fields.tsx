// The node panel's "Data" section: one control per option field of the renderer, in its order
// (./option_rules decides which show and what they show).
import type { OptionField, WidgetDef } from "../../../dashboard/catalogue";
import type { NodePatch } from "../../../dashboard/edit";
import type { WidgetNode } from "../../../dashboard/document/types";
import { toasts } from "../../../app/stores";
import { currentLanguage, pick } from "../../../i18n";
import { channelText } from "../../../viewer/channel_text";
import type { Palette } from "../../../viewer/themes";
import { ChannelPicker } from "./channel_picker";
import { ColourField, NumberField, Row, Switch, TextField } from "./controls";
import { readImageFile } from "./image_check";
import { optionColourKey } from "./merge_keys";
import { fieldLabelSuffix, fieldShown, kAddedChannel, kDefaultMaxChannels, kDefaultMaxColours, selectText, selectValue, shownOption, withAddedColour } from "./option_rules";

export type NodeEdit = (patch: NodePatch, mergeKey?: string) => void;

const kImageRefused = { en: "Invalid image or larger than 2 MB", pt: "Imagem inválida ou maior que 2 MB" };
const kAddChannel = { en: "Channel", pt: "Canal" };
const kAddColour = { en: "Color", pt: "Cor" };

export function refuseImage(): void {
  toasts.push(pick(kImageRefused, currentLanguage()), "error");
}

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : []);

function FieldControl(props: { field: OptionField; node: WidgetNode; entry: WidgetDef; palette: Palette; edit: NodeEdit }) {
  const { field, node, entry, palette, edit } = props;
  const lang = currentLanguage();
  const value = shownOption(node, entry, field.key, field);
  const set = (next: unknown, mergeKey?: string) => edit({ config: { [field.key]: next } }, mergeKey);
  const colourKey = optionColourKey(node.id, field.key);
  switch (field.type) {
    case "channel":
      return <ChannelPicker value={typeof value === "string" ? value : ""} kinds={field.kinds} field={field.key} onChange={(id) => set(id)} />;
    case "channels": {
      const list = texts(value);
      const most = field.maxItems ?? kDefaultMaxChannels;
      return (
        <div class="ep-list" data-list={field.key}>
          {list.map((id, at) => (
            <div key={`${at}:${id}`} class="ep-list-item">
              <ChannelPicker value={id} kinds={field.kinds} onChange={(chosen) => set(list.map((one, index) => (index === at ? chosen : one)))} />
              <button type="button" class="ep-remove" title="×" onClick={() => set(list.filter((_, index) => index !== at))}>
                ×
              </button>
            </div>
          ))}
          {list.length < most && (
            <button type="button" data-action="add-channel" onClick={() => set([...list, kAddedChannel])}>
              + {pick(kAddChannel, lang)}
            </button>
          )}
        </div>
      );
    }
    case "colors": {
      const list = texts(value);
      const most = field.maxItems ?? kDefaultMaxColours;
      return (
        <div class="ep-list" data-list={field.key}>
          {list.map((colour, at) => (
            <div key={String(at)} class="ep-list-item">
              <ColourField
                value={colour}
                palette={palette}
                onChange={(next) =>
                  set(
                    list.map((one, index) => (index === at ? next : one)),
                    colourKey,
                  )
                }
              />
              <button type="button" class="ep-remove" title="×" onClick={() => set(list.filter((_, index) => index !== at))}>
                ×
              </button>
            </div>
          ))}
          {list.length < most && (
            <button type="button" data-action="add-colour" onClick={() => set(withAddedColour(list))}>
              + {pick(kAddColour, lang)}
            </button>
          )}
        </div>
      );
    }
    case "number":
      return (
        <NumberField
          value={typeof value === "number" ? value : null}
          bounds={{ min: field.min, max: field.max, step: field.step }}
          emptied={null}
          field={field.key}
          onCommit={(next) => set(next)}
        />
      );
    case "select": {
      const shown = selectText(value);
      const known = field.options?.some((option) => selectText(option.value) === shown) ?? false;
      return (
        <select data-field={field.key} value={shown} onChange={(event) => set(selectValue(field, (event.target as HTMLSelectElement).value))}>
          {!known && <option value={shown}>{shown}</option>}
          {(field.options ?? []).map((option) => (
            <option key={selectText(option.value)} value={selectText(option.value)}>
              {channelText(pick(option.label, lang))}
            </option>
          ))}
        </select>
      );
    }
    case "color":
      return <ColourField value={typeof value === "string" ? value : ""} palette={palette} field={field.key} reset onChange={(next) => set(next, colourKey)} />;
    case "bool":
      return <Switch label="" checked={value === true} field={field.key} onChange={(on) => set(on)} />;
    case "text":
    case "textarea":
      return <TextField value={typeof value === "string" ? value : ""} area={field.type === "textarea"} field={field.key} onCommit={(text) => set(text)} />;
    case "image":
      return (
        <input
          type="file"
          data-field={field.key}
          accept="image/png,image/jpeg,image/webp,image/svg+xml,.png,.jpg,.jpeg,.webp,.svg"
          onChange={(event) => {
            const input = event.target as HTMLInputElement;
            const file = input.files?.[0];
            input.value = "";
            if (file) void readImageFile(file, (url) => set(url), refuseImage);
          }}
        />
      );
    default:
      return null;
  }
}

export function OptionFields(props: { fields: readonly OptionField[]; node: WidgetNode; entry: WidgetDef; palette: Palette; edit: NodeEdit }) {
  const lang = currentLanguage();
  return (
    <>
      {props.fields
        .filter((field) => fieldShown(field, props.node, props.entry))
        .map((field) => (
          <Row key={field.key} label={`${channelText(pick(field.label, lang))}${fieldLabelSuffix(field, props.node, props.entry)}`}>
            <FieldControl field={field} node={props.node} entry={props.entry} palette={props.palette} edit={props.edit} />
          </Row>
        ))}
    </>
  );
}
