// Hands data to the browser's downloads through a temporary link.
export const download = {
  name: 'download',
  version: '1.0.0',
  type: 'fw.dom.fs',
  dependencies: [],
  factory() {
    function url(address, fileName) {
      const a = document.createElement('a');
      a.href = address;
      a.download = fileName ?? '';
      a.rel = 'noopener';
      a.hidden = true;
      document.body.append(a);
      try {
        a.click();
      } finally {
        a.remove();
      }
    }

    function blob(data, fileName) {
      const address = URL.createObjectURL(data);
      try {
        url(address, fileName);
      } finally {
        URL.revokeObjectURL(address);
      }
    }

    const bytes = (data, fileName, type = 'application/octet-stream') => blob(new Blob([data], { type }), fileName);
    const text = (data, fileName, type = 'text/plain;charset=utf-8') => blob(new Blob([data], { type }), fileName);

    return { url, blob, bytes, text };
  },
};

export default download;
