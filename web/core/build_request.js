// The converter's build: the page builder's request, the build and, with the diagram engine,
// the diagram pass — all in the core; here only the two modules are joined.
import { passOf } from './diagram_link.js';

const failure = (error) => ({
  ok: false,
  error: {
    code: typeof error?.code === 'string' ? error.code : 'error',
    message: error?.message !== undefined ? String(error.message) : String(error),
  },
});

// documents: [{ path, source }]; options: the converter's build options; diagrams: the
// resolved `graphic.diagram` or nothing. Gives a build outcome; never throws.
export function build(core, documents, options, diagrams) {
  try {
    const outcome = core.buildRequest(documents, options);
    if (!outcome.ok || !diagrams) return outcome;
    const pass = passOf(diagrams);
    if (!pass) throw new TypeError('build: the diagram engine is not the diagram module\'s');
    const drawn = pass(outcome.html, outcome.documents.map((d) => d.path));
    return { ...outcome, html: drawn.html, warnings: [...outcome.warnings, ...drawn.warnings] };
  } catch (error) {
    return failure(error);
  }
}
