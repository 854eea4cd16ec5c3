// The settings search: a section matches when its title or its whole text, both folded to
// lower case without accents, contains the folded query.

export function fold(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

export interface SearchableSection {
  id: string;
  title: string;
  text: string;
}

// The ids of the matching sections, in page order; every section for an empty query.
export function matchingSections(sections: readonly SearchableSection[], query: string): string[] {
  const wanted = fold(query.trim());
  if (wanted === "") return sections.map((section) => section.id);
  return sections.filter((section) => fold(section.title).includes(wanted) || fold(section.text).includes(wanted)).map((section) => section.id);
}
