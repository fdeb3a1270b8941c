/*
 * Serves the embedded site from one packed blob. find looks a path up in the site's file table,
 * and content_type_for picks a type from the extension. serve_page builds the response with the
 * site's headers, either passing on the Brotli bytes or decompressing them.
 */
#include <brotli/decode.h>

#include <algorithm>

#include "pw/shell/shell.hpp"
#include "site.hpp"

namespace pw::shell {
namespace {

// lower_bound needs site::files() sorted by path; the element it finds is then checked for an
// exact match.
const site::Entry* find(std::string_view path) {
  auto files = site::files();
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const site::Entry& entry, std::string_view p) { return entry.path < p; });
  return it != files.end() && it->path == path ? &*it : nullptr;
}

void add_headers(PageResponse& response, std::span<const site::Header> headers) {
  for (const site::Header& header : headers) response.headers.emplace_back(header.name, header.value);
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // The name is what follows the last slash, or the whole path if there is none, and the extension
  // keeps its dot: "/js/app.min.js" yields ".js".
  std::string_view name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  // Files without an extension are the licence texts.
  if (dot == std::string_view::npos) return "text/plain; charset=utf-8";
  std::string_view extension = name.substr(dot);
  for (const site::Header& type : site::content_types()) {
    if (type.name == extension) return type.value;
  }
  return "application/octet-stream";
}

PageResponse serve_page(std::string_view path, bool brotli) {
  PageResponse response;
  if (path == "/") path = "/index.html";
  // These headers are added first, so even the 404 carries them.
  add_headers(response, site::every_response_headers());
  const site::Entry* entry = find(path);
  if (entry == nullptr) {
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "not found";
    return response;
  }
  response.content_type = content_type_for(path);
  if (response.content_type.starts_with("text/html")) add_headers(response, site::page_headers());
  response.headers.emplace_back("Cache-Control", "no-cache");
  const auto* packed = reinterpret_cast<const std::uint8_t*>(site::blob() + entry->offset);
  if (brotli) {
    response.headers.emplace_back("Content-Encoding", "br");
    // The stored compressed bytes go out unchanged, and the client decodes them.
    response.body.assign(reinterpret_cast<const char*>(packed), entry->size);
    return response;
  }
  response.body.resize(entry->raw_size);
  std::size_t size = entry->raw_size;
  // Succeeds only when the decoder reports success and wrote exactly raw_size bytes. Otherwise the
  // partial body is dropped for a 500 that keeps only the every-response headers.
  if (BrotliDecoderDecompress(entry->size, packed, &size,
                              reinterpret_cast<std::uint8_t*>(response.body.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != entry->raw_size) {
    response = PageResponse{500, "text/plain; charset=utf-8", {}, "damaged embedded file"};
    add_headers(response, site::every_response_headers());
  }
  return response;
}

}  // namespace pw::shell
