// Which diagram engine value came from the diagram module, and its diagram pass: the
// engine offers its four members only, and the build request finds the pass here.
const passes = new WeakMap();

export function linkPass(engine, pass) {
  passes.set(engine, pass);
}

export const passOf = (engine) => (engine !== null && typeof engine === 'object' ? passes.get(engine) : undefined);
