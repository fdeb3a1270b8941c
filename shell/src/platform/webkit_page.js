// The web view's page object for the boot script, on WebKit: __zelWebview with message events
// from the host and invoke for host commands over the "zel" script message handler. Launch
// files arrive as handles whose getFile reads the bytes the host serves for that file only.
(() => {
  'use strict';
  const G = globalThis;
  const handler = G.webkit && G.webkit.messageHandlers && G.webkit.messageHandlers.zel;
  if (!handler) return;
  // Taken now: the page's hardening may freeze or replace these later.
  const post = handler.postMessage.bind(handler);
  const { parse, stringify } = JSON;
  const fetchBytes = G.fetch.bind(G);
  const FileType = G.File;
  const Failure = G.DOMException;
  const freeze = Object.freeze;
  const listeners = [];

  function launchHandle({ url, name, type, lastModified }) {
    return freeze({
      kind: 'file',
      name,
      async getFile() {
        const response = await fetchBytes(url);
        if (!response.ok) throw new Failure(`${name} could not be read`, 'NotReadableError');
        return new FileType([await response.blob()], name, { type, lastModified });
      },
    });
  }

  const webview = freeze({
    addEventListener(type, listener) {
      if (type === 'message' && typeof listener === 'function') listeners.push(listener);
    },
    async invoke(command, args) {
      const reply = parse(await post(stringify({ cmd: command, args })));
      if (reply && typeof reply.error === 'string') throw new Error(reply.error);
      return reply;
    },
    // Called by the host with {data, files: [{url, name, type, lastModified}]}.
    receive(message) {
      const event = freeze({
        data: message.data,
        additionalObjects: freeze((message.files || []).map(launchHandle)),
      });
      for (const listener of listeners) listener(event);
    },
  });
  Object.defineProperty(G, '__zelWebview', {
    value: webview, writable: false, configurable: false, enumerable: false,
  });
})();
