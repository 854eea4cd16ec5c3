// Temas do painel.
import type { Table } from "../../table";

export default (): Table => ({
  "theme.button": "Cores",
  "theme.clearCustom": "Remover também as cores definidas em widgets individuais ({n}) para o tema aparecer em tudo",
  "theme.frame": "Moldura colorida",
  "theme.frame.accent": "Cor de destaque",
  "theme.frame.category": "Por categoria",
  "theme.frame.categoryHelp": "A moldura de cada widget ganha a cor da categoria do seu canal.",
  "theme.frame.color": "Cor da moldura",
  "theme.frame.help": "Todos os widgets ganham uma moldura na cor que você escolher.",
  "theme.frame.off": "Sem moldura",
  "theme.frame.width": "Espessura",
  "theme.help": "Escolha um tema para o painel inteiro; widgets individuais ainda podem ter cores próprias.",
  "theme.title": "Cores do painel",
});
