// Resolves in a task of its own: long work split at these points leaves the page free to
// paint and answer between its parts.
export const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });
