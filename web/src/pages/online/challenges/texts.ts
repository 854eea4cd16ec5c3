// The challenges view's own texts, one table per language: English when the language is
// English, Portuguese otherwise.
const en = {
  title: "Challenges and rankings",
  notice: "Community rankings use driver-submitted telemetry without anti-cheat verification. Private team files are not published.",
  empty: "No challenges on this page.",
  select: "Challenge",
  choose: "Choose a challenge",
  refresh: "Refresh",
  previous: "Previous",
  next: "Next",
  global: "Global public",
  team: "Private team",
  bestLap: "Best lap",
  consistency: "Consistency",
  rules: "Rules",
  ruleText:
    "Same game, car and track, with the whole session inside the period. Official, valid, complete laps; no estimates, off-track events, rewinds or drift. Best lap requires 1 lap; consistency requires 3 and uses coefficient of variation (standard deviation ÷ mean × 100). Lower wins; ties use mean, best lap and earliest submission.",
  period: "Period",
  timezone: "Time zone",
  rank: "Rank",
  driver: "Driver",
  score: "Score",
  mean: "Mean",
  laps: "Laps",
  noResults: "No results yet.",
  submit: "Submit my session",
  source: "Session",
  noSource: "Share a completed own session from the app to create or enter a challenge. Unknown contexts are ineligible.",
  consent: "I confirm publishing my name, username, times and context in the global ranking. My telemetry file stays private.",
  createConsent: "I confirm publishing this challenge's title, context and period for everyone.",
  withdraw: "Withdraw my result",
  withdrawConfirm: "Withdraw your result from this challenge?",
  remove: "Delete challenge",
  removeConfirm: "Delete this challenge and its ranking?",
  create: "Create a challenge",
  name: "Title",
  scope: "Visibility",
  metric: "Scoring",
  start: "Start",
  end: "End",
  context: "Game, car and track from",
  limits:
    "Up to 10 challenges per creator and 1,000 participants per challenge. Periods up to 90 days; submissions only during the period. The server keeps your best result, which disappears when its source session is deleted.",
  improved: "Result recorded. Your best performance appears in the ranking.",
  unchanged: "Your previous result is equal or better and was kept.",
  working: "Working…",
  error: "Could not complete this action. Try refreshing the data.",
  ineligibleSession: "This session does not match the context/period or lacks enough eligible laps.",
  challengeClosed: "This challenge has not started or has ended.",
  invalidPeriod: "Use up to 90 days, ending in the future and starting at most 30 days ago.",
  publicConsentRequired: "Confirm publication to continue.",
  unknownContext: "Set the session's game, car and track before sharing.",
  quota: "The challenge or participant limit was reached.",
};

export type ChallengeKey = keyof typeof en;

const pt: Record<ChallengeKey, string> = {
  title: "Desafios e rankings",
  notice: "Os rankings da comunidade usam telemetria enviada pelos pilotos, sem verificação antitrapaça. Os arquivos privados da equipe não são publicados.",
  empty: "Nenhum desafio nesta página.",
  select: "Desafio",
  choose: "Escolha um desafio",
  refresh: "Atualizar",
  previous: "Anterior",
  next: "Próxima",
  global: "Global público",
  team: "Equipe privada",
  bestLap: "Melhor volta",
  consistency: "Consistência",
  rules: "Regras",
  ruleText:
    "Mesmo jogo, carro e pista, com a sessão inteira dentro do período. Voltas oficiais, válidas e completas; sem estimativas, saídas de pista, rebobinadas ou drift. Melhor volta exige 1 volta; consistência exige 3 e usa o coeficiente de variação (desvio padrão ÷ média × 100). Vence o menor; empates usam a média, a melhor volta e o envio mais antigo.",
  period: "Período",
  timezone: "Fuso horário",
  rank: "Posição",
  driver: "Piloto",
  score: "Resultado",
  mean: "Média",
  laps: "Voltas",
  noResults: "Ainda sem resultados.",
  submit: "Enviar minha sessão",
  source: "Sessão",
  noSource: "Compartilhe pelo app uma sessão sua concluída para criar ou participar de um desafio. Contextos desconhecidos não são aceitos.",
  consent: "Confirmo a publicação do meu nome, usuário, tempos e contexto no ranking global. Meu arquivo de telemetria continua privado.",
  createConsent: "Confirmo a publicação do título, do contexto e do período deste desafio para todos.",
  withdraw: "Retirar meu resultado",
  withdrawConfirm: "Retirar seu resultado deste desafio?",
  remove: "Excluir desafio",
  removeConfirm: "Excluir este desafio e o seu ranking?",
  create: "Criar um desafio",
  name: "Título",
  scope: "Visibilidade",
  metric: "Pontuação",
  start: "Início",
  end: "Fim",
  context: "Jogo, carro e pista de",
  limits:
    "Até 10 desafios por criador e 1.000 participantes por desafio. Períodos de até 90 dias; envios só durante o período. O servidor guarda o seu melhor resultado, que some quando a sessão de origem é excluída.",
  improved: "Resultado registrado. Seu melhor desempenho aparece no ranking.",
  unchanged: "Seu resultado anterior é igual ou melhor e foi mantido.",
  working: "Processando…",
  error: "Não foi possível concluir esta ação. Tente atualizar os dados.",
  ineligibleSession: "Esta sessão não corresponde ao contexto ou ao período, ou não tem voltas válidas suficientes.",
  challengeClosed: "Este desafio ainda não começou ou já terminou.",
  invalidPeriod: "Use até 90 dias, terminando no futuro e começando no máximo 30 dias atrás.",
  publicConsentRequired: "Confirme a publicação para continuar.",
  unknownContext: "Defina o jogo, o carro e a pista da sessão antes de compartilhar.",
  quota: "O limite de desafios ou de participantes foi atingido.",
};

export const challengeTables: Record<"en" | "pt", Record<ChallengeKey, string>> = { en, pt };

export const tableFor = (language: string) => (language === "en" ? en : pt);

const kCodes: readonly ChallengeKey[] = ["ineligibleSession", "challengeClosed", "invalidPeriod", "publicConsentRequired", "unknownContext", "quota"];

// A service code's own text when the table has one, else the general one.
export function errorText(table: Record<ChallengeKey, string>, code: string): string {
  return kCodes.includes(code as ChallengeKey) ? table[code as ChallengeKey] : table.error;
}
