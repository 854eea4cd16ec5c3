// The terms of use and the welcome summary, in both languages. Our own wording, version 2 of
// 2026-10-17; the Portuguese has not had a native speaker's review yet.
import type { Language } from "../settings/defaults";

export interface TermsText {
  intro: string;
  sections: { title: string; body: string }[];
  summary: {
    title: string;
    lead: string;
    points: { icon: string; text: string }[];
    agree: string;
    accept: string;
    show: string;
    hide: string;
  };
}

const en: TermsText = {
  intro:
    "These terms apply to your use of Varnell, a telemetry companion for sim racing. By accepting them you agree to use the app as described here. If you do not agree, please do not use the app.",
  sections: [
    {
      title: "1. Ownership",
      body: "Varnell, its code, its design, its texts and its artwork belong to its makers. These terms give you a personal licence to use the app; they do not transfer any ownership to you.",
    },
    {
      title: "2. What you may not do",
      body: "You may not sell, rent or redistribute the app, remove its notices, copy its code into other products, reverse-engineer it beyond what the law allows, or use it to break the rules of a game, a league or an online service.",
    },
    {
      title: "3. What you may do",
      body: "You may install the app on your own devices, use it for practice, racing, coaching and streaming, and share the dashboards, sessions and reports you make with it.",
    },
    {
      title: "4. Test version",
      body: "This is a test version. Features may change or be removed, and the app may contain faults. Keep your own copies of data that matters to you; the app is provided as it is, without any guarantee.",
    },
    {
      title: "5. Feedback",
      body: "If you send ideas, problem reports or suggestions, the makers may use them to improve the app without owing you anything for them.",
    },
    {
      title: "6. Privacy",
      body: "The app works offline first. Your telemetry, sessions and settings stay on your devices unless you choose to share them or sign in to the optional online services. The app does not track how you use it.",
    },
    {
      title: "7. Trademarks",
      body: "Game names and brands shown in the app belong to their owners and are used only to name the games the app reads. Varnell is not endorsed by or affiliated with them.",
    },
    {
      title: "8. End of access and changes",
      body: "The makers may end the test, change these terms or stop the app at any time. When the terms change, the app asks you to accept the new version before you go on.",
    },
  ],
  summary: {
    title: "Before you start",
    lead: "A short summary of the terms of use. The full text is one tap away.",
    points: [
      { icon: "⚑", text: "Use Varnell freely for practice, racing, coaching and streaming." },
      { icon: "⌂", text: "Your data stays on your devices unless you share it." },
      { icon: "⚠", text: "This is a test version: keep copies of what matters." },
      { icon: "©", text: "The app belongs to its makers; game brands belong to their owners." },
    ],
    agree: "I have read and accept the terms of use",
    accept: "Accept and continue",
    show: "Show the full terms",
    hide: "Hide the full terms",
  },
};

const pt: TermsText = {
  intro:
    "Estes termos valem para o uso do Varnell, um companheiro de telemetria para simuladores de corrida. Ao aceitá-los, você concorda em usar o app como descrito aqui. Se não concordar, não use o app.",
  sections: [
    {
      title: "1. Propriedade",
      body: "O Varnell, seu código, seu design, seus textos e suas artes pertencem aos seus criadores. Estes termos dão a você uma licença pessoal de uso; nenhuma propriedade é transferida a você.",
    },
    {
      title: "2. O que você não pode fazer",
      body: "Você não pode vender, alugar ou redistribuir o app, remover seus avisos, copiar seu código para outros produtos, fazer engenharia reversa além do que a lei permite, nem usá-lo para violar as regras de um jogo, uma liga ou um serviço online.",
    },
    {
      title: "3. O que você pode fazer",
      body: "Você pode instalar o app nos seus próprios dispositivos, usá-lo para treinos, corridas, coaching e transmissões, e compartilhar os painéis, sessões e relatórios que criar com ele.",
    },
    {
      title: "4. Versão de teste",
      body: "Esta é uma versão de teste. Recursos podem mudar ou sair, e o app pode ter falhas. Guarde suas próprias cópias dos dados importantes; o app é fornecido como está, sem qualquer garantia.",
    },
    {
      title: "5. Sugestões",
      body: "Se você enviar ideias, relatos de problemas ou sugestões, os criadores podem usá-los para melhorar o app sem lhe dever nada por isso.",
    },
    {
      title: "6. Privacidade",
      body: "O app funciona primeiro offline. Sua telemetria, suas sessões e configurações ficam nos seus dispositivos, a menos que você escolha compartilhá-las ou entrar nos serviços online opcionais. O app não rastreia como você o usa.",
    },
    {
      title: "7. Marcas",
      body: "Os nomes e as marcas de jogos mostrados no app pertencem aos seus donos e servem só para nomear os jogos que o app lê. O Varnell não é endossado por eles nem ligado a eles.",
    },
    {
      title: "8. Fim do acesso e mudanças",
      body: "Os criadores podem encerrar o teste, mudar estes termos ou parar o app a qualquer momento. Quando os termos mudam, o app pede que você aceite a nova versão antes de continuar.",
    },
  ],
  summary: {
    title: "Antes de começar",
    lead: "Um resumo curto dos termos de uso. O texto completo está a um toque.",
    points: [
      { icon: "⚑", text: "Use o Varnell à vontade em treinos, corridas, coaching e transmissões." },
      { icon: "⌂", text: "Seus dados ficam nos seus dispositivos, a menos que você os compartilhe." },
      { icon: "⚠", text: "Esta é uma versão de teste: guarde cópias do que importa." },
      { icon: "©", text: "O app pertence aos criadores; as marcas dos jogos, aos seus donos." },
    ],
    agree: "Li e aceito os termos de uso",
    accept: "Aceitar e continuar",
    show: "Mostrar os termos completos",
    hide: "Ocultar os termos completos",
  },
};

export function termsText(lang: Language): TermsText {
  return lang === "pt-BR" ? pt : en;
}
