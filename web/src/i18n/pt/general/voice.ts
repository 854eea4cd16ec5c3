// Configurações de voz do engenheiro de corrida.
import { family } from "../../table";

export default family("voice", {
  enabled: "Voz do engenheiro de corrida",
  enabledTip: "O engenheiro fala sobre combustível, bandeiras, pneus, freios, box e voltas.",
  hint: "Uma voz no rádio com as informações que importam enquanto você pilota.",
  lang: "Idioma da voz",
  langTip: "O idioma em que o engenheiro fala.",
  level: "Quanto o engenheiro fala",
  "level.essential": "Essencial",
  "level.normal": "Normal",
  "levelHint.essential": "Só o que você precisa saber: combustível, bandeiras e chamadas de box.",
  "levelHint.normal": "Também tempos de volta, diferenças e o estado do carro.",
  levelTip: "Escolha com que frequência o engenheiro fala.",
  output: "Tocar a voz em",
  "output.app": "Este app",
  "output.appTip": "Toca pelos alto-falantes ou fone deste computador.",
  "output.discord": "Discord",
  "output.discordTip": "Toca no seu canal de voz do Discord pelo seu bot.",
  outputTip: "Onde a voz do engenheiro é ouvida.",
  test: "Testar voz",
  testTip: "Toca uma mensagem de rádio de exemplo.",
  title: "Engenheiro de corrida por voz",
  volume: "Volume",
  volumeTip: "O volume da voz do engenheiro.",
});
