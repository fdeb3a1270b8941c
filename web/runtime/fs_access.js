// A thin layer over the platform's file pickers, file handles and the origin-private file system.
export const fsAccess = {
  name: 'fsAccess',
  version: '1.0.0',
  type: 'fw.dom.fs',
  dependencies: [],
  factory() {
    const g = globalThis;
    const fn = (o, k) => !!o && typeof o[k] === 'function';
    const hasOpfs = () => typeof navigator !== 'undefined' && fn(navigator.storage, 'getDirectory');

    function support() {
      const opfs = hasOpfs();
      const streams = typeof g.FileSystemFileHandle === 'function'
        && fn(g.FileSystemFileHandle.prototype, 'createWritable');
      return { fsa: fn(g, 'showOpenFilePicker'), opfs, writableStreams: streams || opfs };
    }

    // A cancelled picker rejects with the platform's abort error; that is an answer, not a fault.
    async function picker(name, options, cancelled) {
      if (!fn(g, name)) throw new Error('fsAccess: File System Access API not supported');
      try {
        return await g[name](options);
      } catch (err) {
        if (err && err.name === 'AbortError') return cancelled;
        throw err;
      }
    }

    const pickSave = (options) => picker('showSaveFilePicker', options, null);
    const pickFile = async (options) => {
      const handles = await picker('showOpenFilePicker', { ...options, multiple: false }, null);
      return handles && handles.length ? handles[0] : null;
    };
    const pickFiles = async (options) => (await picker('showOpenFilePicker', { ...options, multiple: true }, null)) ?? [];
    const pickDirectory = (options) => picker('showDirectoryPicker', options, null);

    async function write(handle, data, options) {
      if (!fn(handle, 'createWritable')) {
        throw new TypeError('fsAccess.write: invalid handle (FileSystemFileHandle expected)');
      }
      const append = !!options && options.append === true;
      const stream = await handle.createWritable({ keepExistingData: append });
      try {
        if (append) await stream.seek((await handle.getFile()).size);
        await stream.write(data);
      } catch (err) {
        await stream.abort().catch(() => {});
        throw err;
      }
      await stream.close();
    }

    async function read(handle, options) {
      if (!fn(handle, 'getFile')) throw new TypeError('fsAccess.read: invalid handle (FileSystemFileHandle expected)');
      const as = (options && options.as) ?? 'bytes';
      if (as !== 'bytes' && as !== 'text' && as !== 'stream') {
        throw new RangeError('fsAccess.read: as must be "bytes", "text" or "stream"');
      }
      const file = await handle.getFile();
      if (as === 'text') return file.text();
      if (as === 'stream') return file.stream();
      return new Uint8Array(await file.arrayBuffer());
    }

    async function getFile(handle) {
      if (!fn(handle, 'getFile')) throw new TypeError('fsAccess.getFile: invalid handle');
      return handle.getFile();
    }

    let root = null;
    function opfs() {
      if (!hasOpfs()) return Promise.reject(new Error('fsAccess: OPFS (navigator.storage.getDirectory) not supported'));
      root ??= navigator.storage.getDirectory().catch((err) => { root = null; throw err; });
      return root;
    }

    function directoryOp(op, member) {
      return async (dir, ...args) => {
        if (!fn(dir, member)) throw new TypeError(`fsAccess.${op}: invalid dirHandle`);
        return dir[member](...args);
      };
    }

    async function list(dir) {
      if (!fn(dir, 'values')) throw new TypeError('fsAccess.list: invalid dirHandle');
      const out = [];
      for await (const handle of dir.values()) out.push({ name: handle.name, kind: handle.kind, handle });
      return out;
    }

    return {
      support, pickSave, pickFile, pickFiles, pickDirectory, write, read, getFile, opfs,
      getFileHandle: directoryOp('getFileHandle', 'getFileHandle'),
      getDirectoryHandle: directoryOp('getDirectoryHandle', 'getDirectoryHandle'),
      list,
      remove: directoryOp('remove', 'removeEntry'),
    };
  },
};

export default fsAccess;
