// The drawing code of each renderer id. Modules of renderers add themselves here with
// `registerRenderer`; src/viewer/renderers/index.ts and src/widgets/index.ts import them.
import type { RendererFactory } from "../renderer";

const factories = new Map<string, RendererFactory>();

export function registerRenderer(id: string, factory: RendererFactory): void {
  factories.set(id, factory);
}

export function rendererFactory(id: string): RendererFactory | undefined {
  return factories.get(id);
}

export function registeredRenderers(): string[] {
  return [...factories.keys()];
}
