// The registry's texts are written for Gran Turismo 7. While a document of another game is
// loaded, passages about GT7's packets and GT7-only behaviour are removed and the game's short
// name takes GT7's place.
import { gameById, type ChannelDef } from "../registry";

let textGame = "gt7";

// Set when a document is loaded: the game whose name the texts use.
export function setChannelTextGame(game: string): void {
  textGame = game;
}

export function channelTextGame(): string {
  return textGame;
}

const kMentions = /GT7|Packet|Pacote/;
const kPacketAside = /\s*\([^()]*(?:Packet|Pacote|GT7 sends|GT7 envia|\u22121|-1)[^()]*\)/g;
const kPacketPhrase = /\s*(?:(?:in|no) )?(?:Packet|Pacote) [A-C~+]+/g;
const kGt7Claim = /\bGT7(?:'s)? (?:often )?(?:sends|reports|envia|informa)\b/;
const kGt7Constant = /constant in GT7|constante no GT7/;

function keepSentence(sentence: string): boolean {
  return !sentence.startsWith("GT7:") && !kGt7Claim.test(sentence) && !kGt7Constant.test(sentence);
}

export function channelText(text: string, game: string = textGame): string {
  if (game === "gt7" || !kMentions.test(text)) return text;
  const short = gameById(game)?.short ?? game;
  const named = (value: string) => value.replace(/\bGT7\b/g, short);
  const stripped = text.replace(kPacketAside, "").replace(kPacketPhrase, "");
  const kept = stripped
    .split(/(?<=[.!?])\s+/)
    .map((sentence) => sentence.trim())
    .filter((sentence) => sentence !== "" && keepSentence(sentence));
  const joined = kept.join(" ").replace(/\s+/g, " ").trim();
  return named(joined === "" ? text : joined);
}

// The channel's label in the language (Portuguese for any language starting "pt").
export function channelLabel(channel: ChannelDef, lang: string, game: string = textGame): string {
  return channelText(lang.startsWith("pt") ? channel.labelPt : channel.label, game);
}
