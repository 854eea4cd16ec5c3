// The option fields of the value, engine, input and decoration renderers.
import { boolField, colourField, coloursField, field, kLabels, kOrientations, numberField, pair, selectField, when, type OptionField } from "./fields";

const kAnyChannel = field("channel", kLabels.channel, "channel");
const kNumberChannel = field("channel", kLabels.channel, "channel", { kinds: ["number"] });

const kRangeFields: readonly OptionField[] = [numberField("min", kLabels.minAuto, undefined), numberField("max", kLabels.maxAuto, undefined)];

export const kValueFields: Readonly<Record<string, readonly OptionField[]>> = {
  number: [
    kAnyChannel,
    selectField(
      "layout",
      pair("Layout", "Disposição"),
      [
        ["stacked", "Stacked", "Empilhado"],
        ["inline", "Inline", "Em linha"],
        ["valueOnly", "Value only", "Só o valor"],
      ],
      "stacked",
    ),
    numberField("valueScale", pair("Value size scale", "Escala do valor"), 1, [0.2, 3, 0.05]),
  ],
  bar: [
    kNumberChannel,
    selectField("orientation", kLabels.orientation, kOrientations, "horizontal"),
    ...kRangeFields,
    numberField("segments", kLabels.segments, 0, [0, 60]),
    colourField("color", kLabels.color, "$green"),
    colourField("trackColor", kLabels.trackColor, "$track"),
    boolField("showValue", kLabels.showValue, true),
  ],
  gauge: [
    kNumberChannel,
    ...kRangeFields,
    selectField(
      "arc",
      pair("Arc", "Arco"),
      [
        [180, "180°", "180°"],
        [240, "240°", "240°"],
        [270, "270°", "270°"],
      ],
      240,
    ),
    boolField("ring", pair("Full circle", "Círculo completo"), false),
    numberField("redFrom", pair("Red zone from (display unit)", "Zona vermelha a partir de (unidade exibida)"), undefined),
    numberField("ticks", pair("Ticks", "Marcas"), 10, [0, 40]),
    colourField("color", kLabels.color, "$green"),
    colourField("trackColor", kLabels.trackColor, "$track"),
  ],
  led: [
    kAnyChannel,
    selectField(
      "mode",
      kLabels.mode,
      [
        ["bool", "On / off", "Liga / desliga"],
        ["threshold", "Threshold", "Limiar"],
      ],
      "bool",
    ),
    numberField("threshold", pair("Threshold (raw unit)", "Limiar (unidade bruta)"), 0, [], when("mode", "threshold")),
    colourField("onColor", kLabels.onColor, "$green"),
    colourField("offColor", kLabels.offColor, "$off"),
    selectField(
      "shape",
      kLabels.shape,
      [
        ["circle", "Circle", "Círculo"],
        ["square", "Square", "Quadrado"],
        ["pill", "Pill", "Pílula"],
      ],
      "circle",
    ),
    boolField("flash", pair("Flash when lit", "Piscar aceso"), false),
  ],
  status: [
    kAnyChannel,
    field("onText", pair("Text when on", "Texto ligado"), "text", { default: "" }),
    field("offText", pair("Text when off", "Texto desligado"), "text", { default: "" }),
    colourField("onColor", kLabels.onColor, "$amber"),
    colourField("offColor", kLabels.offColor, "$tick"),
    colourField("onBackground", pair("Background when on", "Fundo ligado"), undefined),
  ],
  gear: [
    selectField(
      "variant",
      pair("Variant", "Variante"),
      [
        ["large", "Large", "Grande"],
        ["compact", "Compact", "Compacta"],
        ["combo", "With suggested gear", "Com marcha sugerida"],
        ["gearRpm", "With RPM", "Com RPM"],
      ],
      "large",
    ),
    boolField("showSuggested", pair("Show suggested gear", "Mostrar marcha sugerida"), true),
    colourField("suggestedColor", pair("Suggested gear colour", "Cor da marcha sugerida"), "$amber"),
    boolField("flashOnLimiter", pair("Flash at the limiter", "Piscar no limitador"), true),
    colourField("limiterColor", pair("Limiter colour", "Cor do limitador"), "$blue"),
  ],
  rpmBar: [
    boolField("useAlertRpm", pair("Use the game's shift RPM", "Usar o RPM de troca do jogo"), true),
    numberField("max", pair("Maximum RPM", "RPM máximo"), 9000, [1000, 20000, 100], when("useAlertRpm", false)),
    numberField("shiftRpm", pair("Shift RPM (empty = 92 % of maximum)", "RPM de troca (vazio = 92 % do máximo)"), undefined, [1000, 20000, 100], when("useAlertRpm", false)),
    numberField("segments", kLabels.segments, 0, [0, 60]),
    coloursField("colors", kLabels.colors, ["$green", "$amber", "$red"], 5),
    boolField("showValue", kLabels.showValue, true),
    boolField("flashAtMax", pair("Flash at the shift point", "Piscar no ponto de troca"), true),
  ],
  shiftLights: [
    numberField("count", pair("Lights", "Luzes"), 15, [2, 40]),
    selectField(
      "mode",
      kLabels.mode,
      [
        ["auto", "From the game", "Do jogo"],
        ["manual", "Manual", "Manual"],
      ],
      "auto",
    ),
    numberField("startRpm", pair("First light at RPM", "Primeira luz no RPM"), 6000, [500, 20000, 100], when("mode", "manual")),
    numberField("endRpm", pair("All lights at RPM", "Todas as luzes no RPM"), 7800, [500, 20000, 100], when("mode", "manual")),
    coloursField("colors", pair("Zone colours, left to right", "Cores das zonas, da esquerda para a direita"), ["$green", "$green", "$amber", "$red"], 6),
    coloursField("ledColors", pair("Colour of each light", "Cor de cada luz"), undefined, 40),
    colourField("flashColor", pair("Flash colour", "Cor do pisca"), "$blue"),
    colourField("offColor", kLabels.offColor, "$off"),
    boolField("flashAtMax", pair("Flash at the shift point", "Piscar no ponto de troca"), true),
    boolField("limiterFlash", pair("Flash at the limiter", "Piscar no limitador"), true),
    selectField(
      "shape",
      kLabels.shape,
      [
        ["pill", "Pill", "Pílula"],
        ["circle", "Circle", "Círculo"],
        ["square", "Square", "Quadrado"],
      ],
      "pill",
    ),
  ],
  lapCounter: [],
  position: [],
  flag: [field("channel", kLabels.channel, "channel", { kinds: ["enum"], default: "session.flag" })],
  revAlert: [field("text", pair("Text", "Texto"), "text", { default: "SHIFT" }), colourField("color", kLabels.color, "$red")],
  deltaNumber: [
    selectField(
      "channel",
      kLabels.channel,
      [
        ["delta.live", "Live delta", "Delta ao vivo"],
        ["timing.lastVsBest", "Last vs best", "Última vs melhor"],
        ["timing.sectorDelta", "Sector delta", "Delta do setor"],
        ["delta.trend", "Delta trend", "Tendência do delta"],
      ],
      "delta.live",
    ),
    colourField("fasterColor", kLabels.fasterColor, "$green"),
    colourField("slowerColor", kLabels.slowerColor, "$red"),
  ],
  deltaBar: [
    numberField("range", kLabels.range, 1.5, [0.1, 10, 0.1]),
    colourField("fasterColor", kLabels.fasterColor, "$green"),
    colourField("slowerColor", kLabels.slowerColor, "$red"),
    boolField("showValue", kLabels.showValue, true),
  ],
  deltaGraph: [numberField("range", kLabels.range, 2, [0.2, 10, 0.1])],
  pedals: [
    selectField(
      "pedals",
      pair("Pedals", "Pedais"),
      [
        ["clutch,brake,throttle", "Clutch, brake, throttle", "Embreagem, freio, acelerador"],
        ["brake,throttle", "Brake, throttle", "Freio, acelerador"],
        ["throttle", "Throttle", "Acelerador"],
        ["brake", "Brake", "Freio"],
        ["brakeFiltered,throttleFiltered", "Filtered brake, throttle", "Freio e acelerador filtrados"],
      ],
      "clutch,brake,throttle",
    ),
    selectField("orientation", kLabels.orientation, [kOrientations[1], kOrientations[0]], "vertical"),
    boolField("showValues", pair("Show values", "Mostrar valores"), true),
  ],
  throttleBrake: [colourField("throttleColor", pair("Throttle colour", "Cor do acelerador"), "$green"), colourField("brakeColor", pair("Brake colour", "Cor do freio"), "$red")],
  steering: [
    colourField("color", pair("Wheel colour", "Cor do volante"), "$text"),
    colourField("markColor", pair("Top mark colour", "Cor da marca superior"), "$red"),
    boolField("showAngle", pair("Show angle", "Mostrar ângulo"), true),
  ],
  gearRatios: [],
  text: [field("text", pair("Text", "Texto"), "textarea", { default: "Text" })],
  rect: [],
  line: [
    selectField("orientation", kLabels.orientation, kOrientations, "horizontal"),
    numberField("thickness", pair("Thickness", "Espessura"), 2, [1, 40]),
    colourField("color", kLabels.color, "$border"),
    boolField("dashed", pair("Dashed", "Tracejada"), false),
  ],
  divider: [field("label", pair("Label", "Rótulo"), "text", { default: "" }), colourField("color", kLabels.color, "$border")],
  icon: [
    selectField(
      "icon",
      pair("Icon", "Ícone"),
      (
        [
          "Gauge",
          "Fuel",
          "Flag",
          "Timer",
          "Thermometer",
          "Zap",
          "Wind",
          "CircleDot",
          "Car",
          "Activity",
          "TriangleAlert",
          "Mountain",
          "Droplet",
          "Cog",
          "Star",
          "Trophy",
          "Radio",
          "Battery",
        ] as const
      ).map((name) => [name, name, name] as const),
      "Gauge",
    ),
    colourField("color", kLabels.color, "$text"),
  ],
  image: [
    field("src", pair("Image (PNG, JPEG, WebP or SVG)", "Imagem (PNG, JPEG, WebP ou SVG)"), "image", { default: "" }),
    selectField(
      "fit",
      pair("Fit", "Ajuste"),
      [
        ["contain", "Whole image", "Imagem inteira"],
        ["cover", "Fill the box", "Preencher a caixa"],
      ],
      "contain",
    ),
  ],
  spacer: [],
  group: [],
};
