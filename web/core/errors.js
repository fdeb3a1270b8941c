// The coded errors of the Markdown engine and the page builder. The core raises them in C++;
// they cross the WebAssembly boundary as data and are thrown again here with the same
// `code`, `message` and `context`, so callers test `code` as they would in the core.

export class MdError extends Error {
  constructor(code, message, context, cause) {
    super(message, cause === undefined ? undefined : { cause });
    this.code = code;
    if (context !== undefined && context !== null) this.context = context;
    Object.defineProperty(this, 'name', {
      value: new.target.name, writable: true, enumerable: true, configurable: true,
    });
  }
}
export class ContractError extends MdError {}
export class RenderError extends MdError {}
export class ParseError extends MdError {}

export const isMdError = (value) => value instanceof MdError;

const CODED = { MdError, ContractError, RenderError, ParseError };

// An error answer of the boundary as the error to throw: a coded one as its class,
// anything else (out of memory, a defect) as a plain error of the named kind.
export function errorFromAnswer({ code, message, name, context }) {
  if (code !== null && code !== undefined) {
    const Kind = CODED[name] ?? MdError;
    return new Kind(code, message, context ?? undefined);
  }
  return name === 'RangeError' ? new RangeError(message) : new Error(message);
}
