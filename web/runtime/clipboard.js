// The platform's clipboard and share sheet; refusals come back as rejected promises.
export const clipboard = {
  name: 'clipboard',
  version: '1.0.0',
  type: 'fw.dom.utils',
  dependencies: [],
  factory() {
    const board = () => (typeof navigator !== 'undefined' ? navigator.clipboard : undefined);
    const has = (o, k) => !!o && typeof o[k] === 'function';
    const richWritable = () => has(board(), 'write') && typeof ClipboardItem === 'function';

    function isSupported() {
      const c = board();
      return {
        read: has(c, 'readText'),
        write: has(c, 'writeText'),
        richWrite: richWritable(),
        share: typeof navigator !== 'undefined' && has(navigator, 'share'),
      };
    }

    function set(text) {
      const c = board();
      if (!has(c, 'writeText')) return Promise.reject(new Error('clipboard: write unsupported (navigator.clipboard.writeText missing)'));
      return c.writeText(String(text));
    }

    function setRich({ html, text } = {}) {
      if (!richWritable()) {
        return Promise.reject(new Error('clipboard: rich write unsupported (navigator.clipboard.write or ClipboardItem missing)'));
      }
      const part = (value, type) => Promise.resolve(value).then((v) => new Blob([String(v ?? '')], { type }));
      const item = new ClipboardItem({ 'text/html': part(html, 'text/html'), 'text/plain': part(text, 'text/plain') });
      return board().write([item]);
    }

    function get() {
      const c = board();
      if (!has(c, 'readText')) return Promise.reject(new Error('clipboard: read unsupported (navigator.clipboard.readText missing)'));
      return c.readText();
    }

    function share(data) {
      if (typeof navigator === 'undefined' || !has(navigator, 'share')) {
        return Promise.reject(new Error('clipboard: share unsupported (navigator.share missing)'));
      }
      return navigator.share(data);
    }

    return { isSupported, set, setRich, get, share };
  },
};

export default clipboard;
