// The widget catalogue: every widget type with its options, channels and availability.
export { buildCatalogue, catalogue, lookupWidget, type Catalogue } from "./catalogue";
export { kCategories, type Category } from "./categories";
export { availableForGame, channelProvenanceForGame, listedChannels, mainChannel, widgetChannels, type WidgetChannels } from "./channels";
export { kGeneratedPrefix } from "./generated";
export { newNode } from "./new_node";
export { fieldDefault, kRenderers, rendererById, type ChannelKey, type RendererDef } from "./renderers";
export type { FieldChoice, FieldType, FieldWhen, OptionField } from "./fields";
export { defaultRules } from "./rules";
export { searchWidgets } from "./search";
export type { RendererId, Size, WidgetDef, WidgetEntry } from "./types";
