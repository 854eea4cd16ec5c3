// The check of an event from the back end against its generated form (generated/events.ts):
// an event that leaves its form is dropped whole, never half applied. A match allocates
// nothing, so the frame stream at display rate costs no garbage here.
import { type Event, type EventForms, type FormType, kEventForms } from "../../generated/events";

// Where a value left its form: the path inside the payload ("laps[2].timeMs") and how.
export interface Mismatch {
  path: string;
  what: string;
}

// Own keys only: a kind or a key from outside may be "__proto__" or "constructor".
function own<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function under(prefix: string, inner: Mismatch): Mismatch {
  const joined = inner.path === "" || inner.path.startsWith("[") ? `${prefix}${inner.path}` : `${prefix}.${inner.path}`;
  return { path: joined, what: inner.what };
}

const fail = (what: string): Mismatch => ({ path: "", what });

function objectMismatch(value: unknown, name: string, forms: EventForms): Mismatch | undefined {
  const form = own(forms.objects, name);
  if (!form) return fail(`no form named ${name}`);
  if (!isObject(value)) return fail("not an object");
  for (const field of form.fields) {
    if (!Object.prototype.hasOwnProperty.call(value, field.key)) {
      if (field.mayBeAbsent) continue;
      return under(field.key, fail("missing"));
    }
    const inner = valueMismatch(value[field.key], field.type, forms);
    if (inner) return under(field.key, inner);
  }
  return undefined;
}

function namedMismatch(value: unknown, name: string, forms: EventForms): Mismatch | undefined {
  if (own(forms.objects, name)) return objectMismatch(value, name, forms);
  const texts = own(forms.enums, name);
  if (texts) {
    if (typeof value !== "string") return fail("not a text");
    return texts.includes(value) ? undefined : fail(`not one of ${name}`);
  }
  const union = own(forms.unions, name);
  if (!union) return fail(`no form named ${name}`);
  if (!isObject(value)) return fail("not an object");
  const tag = value[union.tagKey];
  if (typeof tag !== "string") return fail(`no ${union.tagKey}`);
  for (const member of union.members) if (own(forms.objects, member)?.tag === tag) return objectMismatch(value, member, forms);
  return fail(`unknown ${union.tagKey} ${tag}`);
}

function baseMismatch(value: unknown, type: FormType, forms: EventForms): Mismatch | undefined {
  switch (type.base) {
    case "integer":
      return typeof value === "number" ? undefined : fail("not a number");
    case "float":
      return typeof value === "number" || value === null ? undefined : fail("not a number");
    case "string":
      return typeof value === "string" ? undefined : fail("not a text");
    case "boolean":
      return typeof value === "boolean" ? undefined : fail("not a boolean");
    case "point":
      if (!Array.isArray(value) || value.length !== 2) return fail("not a pair");
      for (const part of value) if (typeof part !== "number" && part !== null) return fail("not a pair");
      return undefined;
    case "textMap":
      if (!isObject(value)) return fail("not an object");
      for (const key of Object.keys(value)) if (typeof value[key] !== "string") return under(key, fail("not a text"));
      return undefined;
    case "unknown":
      return undefined;
    case "named":
      return namedMismatch(value, type.name ?? "", forms);
  }
}

function valueMismatch(value: unknown, type: FormType, forms: EventForms): Mismatch | undefined {
  if (value === null && type.null === true) return undefined;
  if (type.list !== true) return baseMismatch(value, type, forms);
  if (!Array.isArray(value)) return fail("not a list");
  for (let at = 0; at < value.length; ++at) {
    const item: unknown = value[at];
    if (item === null && type.itemNull === true) continue;
    const inner = baseMismatch(item, type, forms);
    if (inner) return under(`[${at}]`, inner);
  }
  return undefined;
}

// The first place where `value` leaves `type`, or undefined when it matches. Keys the form
// does not name are allowed: a newer back end may add some.
export function formMismatch(value: unknown, type: FormType, forms: EventForms = kEventForms): Mismatch | undefined {
  return valueMismatch(value, type, forms);
}

// How the event {t, d} leaves the contract ("unknown event" for a kind it does not name), or
// undefined when it is an `Event`.
export function eventMismatch(t: string, d: unknown, forms: EventForms = kEventForms): Mismatch | undefined {
  const type = own<FormType>(forms.events, t);
  if (!type) return fail(`unknown event ${t}`);
  const inner = valueMismatch(d, type, forms);
  return inner ? under("d", inner) : undefined;
}

export function mismatchText(t: string, mismatch: Mismatch): string {
  return `dropped a "${t}" event that leaves its form: ${mismatch.path === "" ? "" : `${mismatch.path}: `}${mismatch.what}`;
}

// The event as its generated type, or undefined when it leaves its form.
export function checkedEvent(t: string, d: unknown): Event | undefined {
  return eventMismatch(t, d) ? undefined : ({ t, d } as Event);
}
