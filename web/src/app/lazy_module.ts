// A module kept out of the script the main page loads before its first paint: fetched on the
// first ask, then held; components that ask redraw once it has arrived.
import { signal } from "@preact/signals";

export function lazyModule<T>(load: () => Promise<T>): () => T | null {
  const module = signal<T | null>(null);
  let asked = false;
  return () => {
    if (!asked) {
      asked = true;
      void load().then((loaded) => {
        module.value = loaded;
      });
    }
    return module.value;
  };
}
