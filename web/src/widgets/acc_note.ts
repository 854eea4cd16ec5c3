// ACC sends the field and the weather only with its broadcasting interface turned on: the
// tower, radar and weather widgets show this note in its place, with the steps to turn it on.
import type { RendererProps } from "../viewer/renderer";
import { element, pick } from "../viewer/renderers/kit";

const kSteps = {
  en: [
    "Close ACC.",
    "On the computer, open Documents → Assetto Corsa Competizione → Config.",
    "Open broadcasting.json with Notepad (right-click → Open with → Notepad).",
    'Change "updListenerPort": 0 to "updListenerPort": 9000.',
    'Check that "connectionPassword" is "wkz" (the default of the game). If it is different, change it to "wkz".',
    "Save (Ctrl+S) and close Notepad.",
    "Start ACC and get on track. Within seconds this note goes away and the data shows.",
  ],
  pt: [
    "Feche o ACC.",
    "No computador, abra Documentos → Assetto Corsa Competizione → Config.",
    "Abra broadcasting.json com o Bloco de Notas (botão direito → Abrir com → Bloco de Notas).",
    'Troque "updListenerPort": 0 por "updListenerPort": 9000.',
    'Confira se "connectionPassword" é "wkz" (o padrão do jogo). Se for diferente, troque para "wkz".',
    "Salve (Ctrl+S) e feche o Bloco de Notas.",
    "Abra o ACC e entre na pista. Em segundos este aviso some e os dados aparecem.",
  ],
} as const;

export function accNoteShown(props: RendererProps): boolean {
  const status = props.store.status;
  return status !== null && status.game === "acc" && props.store.meta.get("acc.broadcasting") !== "on";
}

export function accSteps(lang: string): readonly string[] {
  return lang.startsWith("pt") ? kSteps.pt : kSteps.en;
}

function openDialog(props: RendererProps, owner: Document): void {
  const backdrop = owner.createElement("div");
  backdrop.className = "acc-dialog-backdrop";
  const dialog = element("div", "acc-dialog", backdrop);
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  const title = element("h2", "acc-dialog-title", dialog);
  title.textContent = pick(props, "Turn on ACC broadcasting", "Ativar o broadcasting do ACC");
  dialog.setAttribute("aria-label", title.textContent);
  const list = element("ol", "acc-dialog-steps", dialog);
  for (const step of accSteps(props.context.lang)) element("li", "", list).textContent = step;
  element("p", "acc-dialog-note", dialog).textContent = pick(
    props,
    "This is done once. Varnell only reads the data: it does not control anything in the game.",
    "Isso é feito uma vez. O Varnell só lê os dados: não controla nada no jogo.",
  );
  const close = element("button", "acc-dialog-close", dialog);
  close.type = "button";
  close.textContent = pick(props, "Close", "Fechar");
  const done = () => {
    backdrop.remove();
    owner.removeEventListener("keydown", onKey);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") done();
  };
  close.addEventListener("click", done);
  backdrop.addEventListener("click", (event) => {
    if (event.target === backdrop) done();
  });
  owner.addEventListener("keydown", onKey);
  owner.body.appendChild(backdrop);
  close.focus();
}

// The note element inside `root`, hidden until `update` finds it needed.
export function accNote(root: HTMLElement, props: RendererProps): { update(): boolean } {
  const note = element("div", "acc-note", root);
  note.style.setProperty("display", "none");
  element("div", "acc-note-title", note).textContent = pick(props, "Needs a setting in ACC", "Exige uma configuração no ACC");
  element("div", "acc-note-text", note).textContent = pick(
    props,
    "ACC sends the field and the weather only with broadcasting on.",
    "O ACC só envia a lista de pilotos e o tempo com o broadcasting ligado.",
  );
  const button = element("button", "acc-note-button", note);
  button.type = "button";
  button.textContent = pick(props, "How to turn it on", "Como ativar");
  button.addEventListener("click", () => openDialog(props, root.ownerDocument));
  let shown = false;
  return {
    update() {
      const now = accNoteShown(props);
      if (now !== shown) {
        shown = now;
        note.style.setProperty("display", now ? "" : "none");
      }
      return now;
    },
  };
}
