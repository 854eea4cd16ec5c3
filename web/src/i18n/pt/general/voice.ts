// Configurações de voz do engenheiro de corrida.
import type { Table } from "../../table";

export default (): Table => ({
  "voice.enabled": "Voz do engenheiro de corrida",
  "voice.enabledTip": "O engenheiro fala sobre combustível, bandeiras, pneus, freios, box e voltas.",
  "voice.hint": "Uma voz no rádio com as informações que importam enquanto você pilota.",
  "voice.lang": "Idioma da voz",
  "voice.langTip": "O idioma em que o engenheiro fala.",
  "voice.level": "Nível",
  "voice.level.essential": "Essencial",
  "voice.level.normal": "Normal",
  "voice.levelHint.essential": "Só o que você precisa saber: combustível, bandeiras e chamadas de box.",
  "voice.levelHint.normal": "Também tempos de volta, diferenças e o estado do carro.",
  "voice.levelTip": "Escolha com que frequência o engenheiro fala.",
  "voice.output": "Saída",
  "voice.output.app": "Este app",
  "voice.output.appTip": "Toca pelos alto-falantes ou fone deste computador.",
  "voice.output.discord": "Discord",
  "voice.output.discordTip": "Toca no seu canal de voz do Discord pelo seu bot.",
  "voice.outputTip": "Onde a voz do engenheiro é ouvida.",
  "voice.test": "Testar voz",
  "voice.testTip": "Toca uma mensagem de rádio de exemplo.",
  "voice.title": "Engenheiro de corrida por voz",
  "voice.volume": "Volume",
  "voice.volumeTip": "O volume da voz do engenheiro.",
});
