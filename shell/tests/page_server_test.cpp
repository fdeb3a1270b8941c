// The embedded site as the web view receives it.
#include <gtest/gtest.h>

#include <brotli/decode.h>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// Returns the value of the first header whose name matches exactly, case included, or an empty
// string when there is none, so tests for an absent header compare with empty.
std::string header(const PageResponse& response, std::string_view name) {
  for (const auto& [n, v] : response.headers) {
    if (n == name) return v;
  }
  return "";
}

// The start page must carry the strict policy: scripts only from its own origin plus WebAssembly
// compilation, no framing, an isolated opener, no type sniffing and the camera disabled.
TEST(PageServer, StartPageWithTheSecurityHeaders) {
  PageResponse page = serve_page("/index.html", false);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(page.body.starts_with("<!doctype html>"));
  std::string policy = header(page, "Content-Security-Policy");
  EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
  EXPECT_EQ(header(page, "Cross-Origin-Opener-Policy"), "same-origin");
  EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff");
  EXPECT_NE(header(page, "Permissions-Policy").find("camera=()"), std::string::npos);
  // "/" must give the same body as "/index.html".
  EXPECT_EQ(serve_page("/", false).body, page.body);
}

// Each path must answer 200 with its own content type, and nosniff must be present on every one of
// them.
TEST(PageServer, OtherFilesCarryTheirTypeAndTheCommonHeaders) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (const Case& c : std::initializer_list<Case>{{"/src/main.js", "text/javascript; charset=utf-8"},
                                                   {"/src/styles/app.css", "text/css; charset=utf-8"},
                                                   {"/icons/icon-192.png", "image/png"},
                                                   {"/manifest.webmanifest", "application/manifest+json"},
                                                   {"/LICENSE", "text/plain; charset=utf-8"},
                                                   {"/catalog.json", "application/json"},
                                                   {"/help/fr.html", "text/html; charset=utf-8"}}) {
    PageResponse response = serve_page(c.path, false);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << c.path;
    // The policy header belongs only to types starting with text/html: the French help page gets
    // it, while scripts, styles, images, JSON and plain text do not.
    EXPECT_EQ(header(response, "Content-Security-Policy").empty(), !std::string_view(c.type).starts_with("text/html"))
        << c.path;
  }
}

// Unknown paths, server and build files, test folders, a parent-directory escape, hidden folders
// and the empty path all give 404, and even a 404 keeps nosniff.
TEST(PageServer, UnknownAndDevelopmentFilesAreNotServed) {
  for (const char* path : {"/nothing", "/serve.mjs", "/security-headers.json", "/core/tests", "/../pw",
                           "/icons/render.bash", "/.launch/0", ""}) {
    PageResponse response = serve_page(path, false);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << path;
  }
}

// With the second argument true, the stored brotli bytes are sent as they are, marked
// Content-Encoding br. They must be smaller than the plain body and must unpack to exactly that
// body.
TEST(PageServer, BrotliBytesAsStored) {
  PageResponse plain = serve_page("/src/main.js", false);
  PageResponse packed = serve_page("/src/main.js", true);
  EXPECT_EQ(header(packed, "Content-Encoding"), "br");
  EXPECT_LT(packed.body.size(), plain.body.size());
  // The output buffer is sized from the plain body, and the decoder reports an error rather than
  // write past it.
  std::string unpacked(plain.body.size(), '\0');
  std::size_t size = unpacked.size();
  ASSERT_EQ(BrotliDecoderDecompress(packed.body.size(), reinterpret_cast<const std::uint8_t*>(packed.body.data()),
                                    &size, reinterpret_cast<std::uint8_t*>(unpacked.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  EXPECT_EQ(unpacked, plain.body);
}

}  // namespace
}  // namespace pw::shell
