// Temas do painel.
import { family } from "../../table";

export default family("theme", {
  button: "Cores",
  clearCustom: "Remover também as cores definidas em widgets individuais ({n}) para o tema aparecer em tudo",
  frame: "Moldura colorida",
  "frame.accent": "Cor de destaque",
  "frame.category": "Por categoria",
  "frame.categoryHelp": "A moldura de cada widget ganha a cor da categoria do seu canal.",
  "frame.color": "Cor da moldura",
  "frame.help": "Todos os widgets ganham uma moldura na cor que você escolher.",
  "frame.off": "Sem moldura",
  "frame.width": "Espessura",
  help: "Escolha um tema para o painel inteiro; widgets individuais ainda podem ter cores próprias.",
  title: "Cores do painel",
});
