// Backup e restauração, sem o prefixo "backup.": o módulo de backup lê a tabela como está.
import type { Table } from "../table";

const backup: Table = {
  addressWarning: "As configurações restauradas têm um endereço de console ou PC de outra rede. Confira em Configurações → Conexão.",
  cancel: "Cancelar",
  choose: "Escolher arquivo de backup…",
  confirm: "Restaurar este backup? Seus dados atuais serão substituídos; antes é feito um backup de segurança.",
  conflicts: "{n} item(ns) já existem e serão substituídos.",
  counts: "{sessions} sessões · {laps} voltas · {setups} acertos · {dashboards} painéis",
  dashboards: "Painéis",
  description: "Salve todos os seus dados em um arquivo ou restaure-os de um backup.",
  discardFailed: "Não foi possível descartar o backup escolhido: {detail}",
  dismissReport: "Dispensar",
  export: "Exportar backup",
  exported: "Backup salvo: {path}",
  exportFailed: "Não foi possível exportar o backup: {detail}",
  files: "Arquivos",
  includeRecordings: "Incluir gravações",
  keptAsset: "Seu arquivo atual foi mantido: {name}",
  keptConfiguration: "Sua configuração atual foi mantida: {name}",
  partialRestore: "A restauração terminou com avisos. Alguns itens não foram restaurados.",
  preview: "Backup de {date} · versão {version}",
  previewFailed: "Não foi possível ler o backup: {detail}",
  reportTitle: "Relatório da restauração",
  restore: "Restaurar backup",
  restored: "Backup restaurado. As janelas serão recarregadas agora.",
  restoreFailed: "Não foi possível restaurar o backup: {detail}",
  safetyBackup: "Backup de segurança dos dados anteriores: {path}",
  savedToFiles: "Salvo no app Arquivos.",
  settings: "Configurações",
  setups: "Acertos",
  stopWarning: "Encerre a sessão ao vivo, a gravação e o compartilhamento antes de restaurar.",
  title: "Backup e restauração",
  unavailable: "Os backups estão disponíveis no app instalado no computador.",
  working: "Processando…",
};

export default backup;
