// The host's number formatting and reading for compat/charconv_float.h (WebAssembly only).
#include <emscripten.h>

// toExponential() without a digit count writes as many digits as the double needs to read
// back as itself, and of those the closest: the shortest round trip.
EM_JS(int, pw_compat_shortest, (double magnitude, char* out), {
  var text = magnitude.toExponential();
  for (var i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i);
  return text.length;
});

EM_JS(double, pw_compat_read, (const char* text, int length), {
  var s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);
  return Number(s);
});
