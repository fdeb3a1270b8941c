// Build step: compresses the web front end with brotli into one blob and writes the C++ table
// that serves it (shell/src/site.hpp). Skips all work when no input changed.
//   embed_site OUT.cpp OUT.bin WEB_DIR HEADERS.json TYPES.json [/SITE/PATH=FILE ...]
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. An open failure throws, which main turns into exit status 1.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The optional starting hash lets a second pass build on a first, as the content key does with the
// size.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 1469598103934665603ULL) {
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

// A path is skipped if any component is tests, screenshots or node_modules or starts with a dot.
// It is also skipped if it names one of the build or server files, or ends in .bash, .br or .gz.
bool served(const fs::path& relative) {
  for (const auto& part : relative) {
    std::string name = part.string();
    if (name == "tests" || name == "screenshots" || name == "node_modules" || name.starts_with('.')) {
      return false;
    }
  }
  std::string name = relative.filename().string();
  std::string ext = relative.extension().string();
  // The server's and the build's own scripts are not part of the site.
  return name != "serve.mjs" && name != "site.mjs" && name != "compress.mjs" &&
         name != "bundle.mjs" && name != "security-headers.json" && name != "content-types.json" &&
         ext != ".bash" && ext != ".br" && ext != ".gz";
}

// The buffer is brotli's worst-case size plus slack, compressed at maximum quality, then shrunk to
// the size the encoder reports.
std::string compress(const std::string& raw) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 1024, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

// Only double quotes and backslashes get a backslash; every other byte is copied as it is.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes one brace initializer per JSON member. get<std::string> throws on a non-string value,
// which ends the build with an error.
std::string pairs(const nlohmann::json& object) {
  std::string out;
  for (const auto& [name, value] : object.items()) {
    out += "    {" + literal(name) + ", " + literal(value.get<std::string>()) + "},\n";
  }
  return out;
}

int embed(int argc, char** argv) {
  fs::path out_cpp = argv[1], out_blob = argv[2], web = argv[3], headers_json = argv[4], types_json = argv[5];
  // A sorted map keeps the generated table in a stable order, and a later entry for the same path
  // replaces an earlier one.
  std::map<std::string, fs::path> inputs;  // site path -> file, sorted
  for (const auto& entry : fs::recursive_directory_iterator(web)) {
    if (!entry.is_regular_file()) continue;
    fs::path relative = fs::relative(entry.path(), web);
    // generic_string uses forward slashes, so a site path looks like "/src/main.js".
    if (served(relative)) inputs["/" + relative.generic_string()] = entry.path();
  }
  // Arguments after the fifth map a site path to any file and override a scanned file with the
  // same path.
  for (int i = 6; i < argc; ++i) {
    std::string alias = argv[i];
    std::size_t eq = alias.find('=');
    inputs[alias.substr(0, eq)] = alias.substr(eq + 1);
  }

  // A new build of this tool counts as a change too.
  std::string fingerprint_text = headers_json.string() + types_json.string() +
                                 std::to_string(fs::last_write_time(fs::canonical("/proc/self/exe")).time_since_epoch().count());
  // The fingerprint covers both JSON files' names and contents, plus each input's site path, size
  // and modification time, not its contents.
  for (const fs::path& extra : {headers_json, types_json}) fingerprint_text += read_file(extra);
  for (const auto& [path, file] : inputs) {
    fingerprint_text += path + '\0' + std::to_string(fs::file_size(file)) + '\0' +
                        std::to_string(fs::last_write_time(file).time_since_epoch().count()) + '\n';
  }
  // The fingerprint is the generated source's first line. When both outputs exist and that line
  // matches, the tool returns without touching either file.
  std::string fingerprint = "// fingerprint " + std::to_string(fnv1a(fingerprint_text)) + "\n";
  if (fs::exists(out_cpp) && fs::exists(out_blob)) {
    std::ifstream old(out_cpp);
    std::string first;
    std::getline(old, first);
    if (first + "\n" == fingerprint) return 0;
  }

  std::string blob;
  // Identical contents are compressed and stored once. Each key hashes the content, seeded with
  // the hash of its decimal size.
  std::map<std::uint64_t, std::pair<std::size_t, std::size_t>> stored;  // content hash -> blob range
  std::ostringstream table;
  for (const auto& [path, file] : inputs) {
    std::string raw = read_file(file);
    // If two site paths hold the same bytes, the second row reuses the first one's offset and
    // length.
    std::uint64_t key = fnv1a(raw, fnv1a(std::to_string(raw.size())));
    auto found = stored.find(key);
    if (found == stored.end()) {
      std::string packed = compress(raw);
      found = stored.emplace(key, std::make_pair(blob.size(), packed.size())).first;
      blob += packed;
    }
    // Each table row holds the site path, the offset and compressed length in the blob, and the
    // uncompressed size.
    table << "    {" << literal(path) << ", " << found->second.first << ", " << found->second.second
          << ", " << raw.size() << "},\n";
  }
  {
    // The blob is written and closed before the source, so the fingerprint line that makes later
    // runs skip is written last.
    std::ofstream out(out_blob, std::ios::binary | std::ios::trunc);
    out << blob;
  }

  // A JSON parse error throws here and ends in exit status 1.
  nlohmann::json headers = nlohmann::json::parse(read_file(headers_json));
  nlohmann::json types = nlohmann::json::parse(read_file(types_json));
  std::ofstream out(out_cpp, std::ios::trunc);
  // The generated source pulls the blob into read-only data with .incbin by absolute path under a
  // fixed symbol, adds one zero byte after it, and exposes the tables through accessor functions.
  out << fingerprint << "// Generated by embed_site: the web front end, brotli-compressed.\n"
      << "#include \"site.hpp\"\n\n"
      // The blob's digest above makes a changed blob a changed source for the compiler cache.
      << "asm(\".section .rodata\\n.balign 16\\npw_shell_site_blob:\\n.incbin \\\"" << fs::absolute(out_blob).string()
      << "\\\"\\n.byte 0\\n.previous\\n\");\n"
      << "extern \"C\" const char pw_shell_site_blob[] asm(\"pw_shell_site_blob\");\n\n"
      << "namespace pw::shell::site {\n"
      << "namespace {\nconstexpr Entry entries[] = {\n" << table.str() << "};\n"
      << "constexpr Header page[] = {\n" << pairs(headers["page"]) << "};\n"
      << "constexpr Header every[] = {\n" << pairs(headers["every"]) << "};\n"
      << "constexpr Header types[] = {\n" << pairs(types) << "};\n}  // namespace\n\n"
      << "std::span<const Entry> files() { return entries; }\n"
      << "const char* blob() { return pw_shell_site_blob; }\n"
      << "std::span<const Header> page_headers() { return page; }\n"
      << "std::span<const Header> every_response_headers() { return every; }\n"
      << "std::span<const Header> content_types() { return types; }\n"
      << "}  // namespace pw::shell::site\n";
  // The status reflects only whether the source stream is still good after all its writes.
  return out ? 0 : 1;
}

}  // namespace

// Fewer than five operands prints the usage line and returns 2; failures during the work return 1.
int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: embed_site OUT.cpp OUT.bin WEB_DIR HEADERS.json TYPES.json [/PATH=FILE ...]\n";
    return 2;
  }
  // Any standard exception from file access, compression or JSON becomes one message on standard
  // error.
  try {
    return embed(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "embed_site: " << error.what() << '\n';
    return 1;
  }
}
