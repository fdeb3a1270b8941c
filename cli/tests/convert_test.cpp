// `pagewright convert` as scripts use it: inputs, outputs, notes and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using pw::testing::ProcessResult;

// Fixture giving each test its own empty folder under the gtest temporary folder; helpers read and
// write relative to it and the command runs inside it, so relative paths in arguments and expected
// messages line up.
class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    // Putting the test's name in the folder name keeps tests that share the temporary folder from
    // seeing each other's files.
    dir_ = fs::path(::testing::TempDir()) /
           ("pw_convert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clearing first removes anything an earlier interrupted run left, so entries() listings start
    // from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the bytes as given, creating parent folders as needed, and returns the full path;
  // callers pass sized strings when the content holds NUL bytes.
  std::string write(const std::string& relative, std::string_view content) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The argument list becomes binary, "convert", then the given arguments, run with the test
  // folder as working folder; empty input closes standard input at once.
  ProcessResult run(std::vector<std::string> args, std::string_view input = {}) {
    args.insert(args.begin(), PW_PAGEWRIGHT_BIN);
    args.insert(args.begin() + 1, "convert");
    return pw::testing::runProcess(args, input, dir_.string());
  }
  // Sorted because directory iteration order is unspecified, so tests can compare against a fixed
  // vector.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Files are named by their path relative to docs with slashes turned into dashes, so
// guide/setup.md becomes guide-setup and its Install heading's anchor guide-setup--install.
TEST_F(Convert, FolderBecomesOnePageWithLinksBetweenSubfolders) {
  write("docs/guide/setup.md", "# Setup\n\n## Install\n\nBack to [home](../index.md).\n");
  write("docs/index.md", "# Home\n\nSee [install](guide/setup.md#install) and [gone](gone.md).\n");
  write("docs/notes.txt", "not Markdown");
  write("docs/.hidden/secret.md", "# Hidden\n");
  // A folder input with no -o writes documents.html into the working folder and prints only notes
  // and the summary, on standard error.
  const ProcessResult r = run({"docs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The link to gone.md cannot resolve; the run still exits 0 and reports one note with document
  // and line.
  EXPECT_EQ(r.err,
            "note: link/unresolved \xC2\xB7 index.md:3 \xC2\xB7 gone.md\n"
            "pagewright: wrote documents.html (2 documents, 0 diagrams, 1 note)\n");
  const std::string page = read("documents.html");
  // The top index first, then by path; named relative to the deepest folder holding them all.
  EXPECT_LT(page.find("data-doc=\"index\""), page.find("data-doc=\"guide-setup\""));
  // Links between files become in-page anchors, both one with a fragment and a ../ link back up.
  EXPECT_NE(page.find("<a href=\"#guide-setup--install\">install</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#index\">home</a>"), std::string::npos);
  // The hidden folder and the non-Markdown file are skipped, so neither text reaches the page.
  EXPECT_EQ(page.find("Hidden"), std::string::npos);
  EXPECT_EQ(page.find("not Markdown"), std::string::npos);
}

// "-" as input reads standard input and "-o -" writes the page to standard output; the document is
// named stdin and shown as stdin.md.
TEST_F(Convert, StandardInputToStandardOutput) {
  const ProcessResult r = run({"-", "-o", "-"}, "Plain text, no heading.\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("<title>stdin</title>"), std::string::npos);
  EXPECT_NE(r.out.find("<span class=\"md-doc-path\">stdin.md</span>"), std::string::npos);
  // With no heading the title falls back to the name, and that fallback is a note.
  EXPECT_EQ(r.err,
            "note: title/fallback \xC2\xB7 stdin.md \xC2\xB7 stdin\n"
            "pagewright: wrote standard output (1 document, 0 diagrams, 1 note)\n");
  // Nothing is written into the folder when the page goes to standard output.
  EXPECT_EQ(entries(), std::vector<std::string>{});
}

// The command and the converter page share one build: same files, same bytes.
TEST_F(Convert, SameBytesAsTheConverterWithItsDefaults) {
  // Two documents cover a cross-file link, headings, front matter and a footnote, so more than a
  // bare paragraph has to match.
  const std::string a = "# Alpha\n\nSee [beta](b.md).\n\n## One\n\n## Two\n";
  const std::string b = "---\ntitle: Beta\n---\nText with a footnote[^1].\n\n[^1]: Here.\n";
  write("a.md", a);
  write("b.md", b);
  const ProcessResult r = run({"a.md", "b.md", "-o", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // These two settings are what the command uses when no option is given: the English contents
  // label and the wide width sheet; any difference here would change the bytes.
  pw::app::BuildSettings settings;
  settings.tocLabel = pw::app::tocLabel("en", "en");
  settings.css = pw::app::widthCss("wide");
  // Documents go in as name and content pairs with the names the command sees, since names feed
  // ids and anchors.
  const pw::app::BuildOutcome outcome = pw::app::build({{"a.md", a}, {"b.md", b}}, settings);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(r.out, outcome.html);
}

// Every option at once; each must show in the page, and the css file, read relative to the working
// folder, is copied into it.
TEST_F(Convert, OptionsReachThePage) {
  write("one.md", "# One\n\n## A\n\n## B\n");
  write("extra.css", "body { outline: 1px solid red; }\n");
  const ProcessResult r =
      run({"one.md", "--title", "Handbook", "--lang", "fr", "--theme", "dark", "--width",
           "reading", "--no-toc", "--label", "Internal", "--doc-version", "2.1", "--date",
           "2026-12-13", "--css", "extra.css", "-o", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& page = r.out;
  for (const char* expected :
       {"<html lang=\"fr\">", "<title>Handbook</title>", "md-theme-dark md-single",
        "<span class=\"md-classification\">Internal</span>",
        "<span class=\"md-doc-version\">2.1</span><span class=\"md-doc-date\">2026-12-13</span>",
        "<footer class=\"md-footer\">Internal \xC2\xB7 2.1 \xC2\xB7 2026-12-13</footer>",
        "body { outline: 1px solid red; }"}) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  }
  // --no-toc drops the contents block and --width reading leaves out the wide measure rule.
  EXPECT_EQ(page.find("md-toc\">"), std::string::npos);
  EXPECT_EQ(page.find("--md-measure: min(100%, 90rem)"), std::string::npos);

  // With the defaults the wide sheet comes first and a French page gets the French label.
  const ProcessResult wide = run({"one.md", "--css", "extra.css", "--lang", "fr-CA", "-o", "-"});
  ASSERT_EQ(wide.exitCode, 0) << wide.err;
  EXPECT_LT(wide.out.find(":root { --md-measure: min(100%, 90rem); }"),
            wide.out.find("body { outline"));
  EXPECT_NE(wide.out.find("<span class=\"md-toc-label\">Sur cette page</span>"),
            std::string::npos);
}

// Cases run one after another in the same folder; the exit codes seen are 0 success, 1 output not
// writable, 2 usage mistakes, 3 notes under --strict and 4 an unreadable input.
TEST_F(Convert, ExitCodes) {
  write("ok.md", "# Fine\n");
  write("warn.md", "# Warn\n\n[x](nowhere.md)\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errHas;
  };
  // An empty errHas always matches because finding an empty string returns 0, so those cases check
  // only the exit code.
  const Case cases[] = {
      {{}, 2, "convert needs at least one INPUT"},
      {{"ok.md", "--theme", "sepia"}, 2, "--theme takes light, dark or auto"},
      {{"ok.md", "--width", "narrow"}, 2, "--width takes wide or reading"},
      {{"ok.md", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"ok.md", "--json", "-o", "-"}, 2, "--json and '-o -'"},
      {{"-", "-"}, 2, "only once"},
      {{"absent.md"}, 4, "cannot read 'absent.md'"},
      {{"ok.md", "--css", "absent.css"}, 4, "cannot read 'absent.css'"},
      {{"ok.md", "--lang", "not a tag!"}, 2,
       "pagewright: --lang takes a language tag such as en or fr-CA, got 'not a tag!'\n"},
      {{"warn.md", "--strict"}, 3, "note: link/unresolved"},
      {{"warn.md", "-o", "page.html"}, 0, "note: link/unresolved \xC2\xB7 warn.md:3 \xC2\xB7 nowhere.md"},
      {{"ok.md", "--lang", "en_US", "-o", "us.html", "--quiet"}, 0, ""},
      {{"ok.md", "--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult r = run(c.args);
    // The joined arguments go into failure messages so a failing case can be told apart.
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << joined << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << joined << "\n" << r.err;
  }
  // Only the successful run wrote a page.
  EXPECT_EQ(entries(), (std::vector<std::string>{"ok.md", "page.html", "us.html", "warn.md"}));
  // The tag en_US is accepted and written with a hyphen.
  EXPECT_NE(read("us.html").find("<html lang=\"en-US\">"), std::string::npos);
  EXPECT_EQ(run({"ok.md", "--version"}).out, "pagewright " PW_VERSION "\n");
  // --quiet silences the summary as well as notes.
  EXPECT_EQ(run({"ok.md", "-o", "q.html", "--quiet"}).err, "");
}

// Both failures come after the output name doc.html is known, yet the earlier page must stay as it
// was and no other file may appear.
TEST_F(Convert, FailedRunsLeaveTheExistingPageWhole) {
  write("doc.md", "# Doc\n\n[x](nowhere.md)\n");
  write("doc.html", "earlier page");
  EXPECT_EQ(run({"doc.md", "--lang", "??"}).exitCode, 2);
  EXPECT_EQ(run({"doc.md", "--strict"}).exitCode, 3);
  EXPECT_EQ(read("doc.html"), "earlier page");
  EXPECT_EQ(entries(), (std::vector<std::string>{"doc.html", "doc.md"}));

  // A folder in the way of the output: the write fails and leaves no temporary file.
  fs::create_directories(dir_ / "blocked.html");
  // A folder bearing the output's name makes the write fail with exit 1; the listing shows only
  // the three entries, so no partly written file is left.
  const ProcessResult r = run({"doc.md", "-o", "blocked.html"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write 'blocked.html'"), std::string::npos) << r.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"blocked.html", "doc.html", "doc.md"}));

  // With no -o a single input's page goes beside it under the same base name, here replacing
  // doc.html.
  EXPECT_EQ(run({"doc.md"}).exitCode, 0);
  EXPECT_NE(read("doc.html").find("<!DOCTYPE html>"), std::string::npos);
}

TEST_F(Convert, DrawsDiagramBlocksUnlessAsked) {
  // The second block's first word names no kind; d.md:10 is that word's line, the first inside the
  // second fence.
  write("d.md", "# D\n\n```mermaid\npie\n  \"a\" : 1\n  \"b\" : 2\n```\n\n```mermaid\nnot a diagram\n```\n");
  write("plain.md", "# P\n");
  const ProcessResult drawn = run({"d.md", "-o", "-"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  // The drawn SVG sits in a host div, and the rule styling it is added only when a diagram is
  // drawn, as the plain.md run checks.
  EXPECT_NE(drawn.out.find("<div class=\"zel-diagram-host\"><svg"), std::string::npos);
  EXPECT_NE(drawn.out.find("div.md-body .zel-diagram-host"), std::string::npos);
  // What the engine cannot draw stays as code, with its note.
  EXPECT_NE(drawn.out.find("<pre><code class=\"language-mermaid\">not a diagram"), std::string::npos);
  EXPECT_TRUE(drawn.err.starts_with(
      "note: diagram/unknown-type \xC2\xB7 d.md:10 \xC2\xB7 diagram 2, its line 1: \"not\" names no "
      "diagram kind"))
      << drawn.err;
  // The summary counts only the one diagram that was drawn.
  EXPECT_TRUE(drawn.err.ends_with("(1 document, 1 diagram, 1 note)\n")) << drawn.err;

  // --no-diagrams leaves every block as code and adds neither SVG nor its styles.
  const ProcessResult code = run({"d.md", "--no-diagrams", "-o", "-"});
  ASSERT_EQ(code.exitCode, 0) << code.err;
  EXPECT_EQ(code.out.find("<svg"), std::string::npos);
  EXPECT_EQ(code.out.find(".zel-diagram-host"), std::string::npos);

  const ProcessResult none = run({"plain.md", "-o", "-"});
  EXPECT_EQ(none.out.find(".zel-diagram-host"), std::string::npos);
}

// A pipe or device as output is written to, never replaced by a regular file.
TEST_F(Convert, WritesIntoAPipeInPlace) {
  write("doc.md", "# Doc\n");
  const std::string fifo = (dir_ / "out.pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening read-write and non-blocking returns at once and keeps a reader on the pipe for the
  // command's open; the test reads only after the command exits, so the output waits in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // holds the pipe open
  ASSERT_GE(reader, 0);
  const ProcessResult r = run({"doc.md", "-o", "out.pipe"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string got(16, '\0');
  // 16 bytes is the doctype line with its newline, enough to show the page went into the pipe.
  EXPECT_EQ(::read(reader, got.data(), got.size()), 16);
  EXPECT_EQ(got, "<!DOCTYPE html>\n");
  ::close(reader);
  // The path is still a pipe, not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Convert, JsonOutcome) {
  write("a.md", "# A\n\n[x](nowhere.md)\n");
  // With --json the outcome is one JSON object on standard output and standard error stays empty;
  // notes become the warnings array with code, document, line and detail.
  const ProcessResult ok = run({"a.md", "--json", "-o", "custom.html"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out,
            "{\n  \"ok\": true,\n  \"fileName\": \"custom.html\",\n  \"documents\": 1,\n"
            "  \"diagrams\": 0,\n  \"warnings\": [\n    {\n"
            "      \"code\": \"link/unresolved\",\n      \"document\": \"a.md\",\n"
            "      \"line\": 3,\n      \"detail\": \"nowhere.md\"\n    }\n  ]\n}\n");
  // --json does not stop the page from being written to the -o file.
  EXPECT_TRUE(fs::exists(dir_ / "custom.html"));

  // Whenever the exit status is not 0, "ok" is false and the error says why.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errorCode;
  };
  // Each failure has its own pair: strict with 3, input/unreadable with 4, and output/unwritable
  // with 1 for a folder that does not exist.
  const Case failures[] = {
      {{"a.md", "--json", "--strict", "-o", "strict.html"}, 3, "strict"},
      {{"absent.md", "--json"}, 4, "input/unreadable"},
      {{"a.md", "--json", "-o", "no/such/folder/x.html"}, 1, "output/unwritable"},
  };
  for (const Case& c : failures) {
    const ProcessResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    EXPECT_TRUE(r.out.starts_with("{\n  \"ok\": false,")) << r.out;
    EXPECT_NE(r.out.find("\"code\": \"" + c.errorCode + "\""), std::string::npos) << r.out;
  }
  // The strict failure writes nothing, though given -o strict.html.
  EXPECT_FALSE(fs::exists(dir_ / "strict.html"));
}

// What the command reads: text in the encodings files come in, each file once, folders
// without what tools leave in them, the page opening on the README.
TEST_F(Convert, Inputs) {
  // Each case converts one file to standard output; an empty pageHas skips the page check, and a
  // non-zero exit requires empty output.
  struct Case {
    std::string name;
    std::string bytes;
    int exitCode;
    std::string errHas;
    std::string pageHas;
  };
  // Lengths are given because the bytes hold NUL, where a constructor taking only a C string would
  // stop.
  const Case cases[] = {
      {"utf16le.md", std::string("\xFF\xFE#\0 \0\xE9\0t\0\xE9\0\n\0", 14), 0, "", ">\xC3\xA9t\xC3\xA9</h1>"},
      {"utf16be.md", std::string("\xFE\xFF\0#\0 \0\xE9\0t\0\xE9\0\n", 14), 0, "", ">\xC3\xA9t\xC3\xA9</h1>"},
      {"latin1.md", "# Title\n\nCaf\xE9 au lait\n", 0,
       "note: input/not-utf8 \xC2\xB7 latin1.md:3 \xC2\xB7", "Caf\xEF\xBF\xBD au lait"},
      {"binary.md", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), 4,
       "pagewright: 'binary.md' is not a text file (it holds NUL bytes)\n", ""},
  };
  for (const Case& c : cases) {
    write(c.name, c.bytes);
    const ProcessResult r = run({c.name, "-o", "-"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.name << "\n" << r.err;
    if (!c.pageHas.empty()) {
      EXPECT_NE(r.out.find(c.pageHas), std::string::npos) << c.name;
    }
    if (c.exitCode) {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }

  write("docs/a-changes.md", "# Changes\n");
  write("docs/README.md", "# Read me\n");
  write("docs/node_modules/dep/README.md", "# Dependency\n");
  // a-changes.md comes both through the folder and by path; it is read once, a duplicate note
  // names it, and the summary counts 2 documents.
  const ProcessResult folder = run({"docs", "docs/a-changes.md", "-o", "-"});
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  // README.md opens the page although a-changes sorts before it by name.
  EXPECT_LT(folder.out.find("data-doc=\"readme\""), folder.out.find("data-doc=\"a-changes\""));
  // node_modules inside the folder is skipped.
  EXPECT_EQ(folder.out.find("Dependency"), std::string::npos);
  EXPECT_NE(folder.err.find("note: input/duplicate \xC2\xB7 a-changes.md \xC2\xB7"), std::string::npos)
      << folder.err;
  EXPECT_NE(folder.err.find("(2 documents,"), std::string::npos) << folder.err;
}

// Over 1400 KiB of list lines, each with emphasis, code, a link and strong text, makes far more
// parse nodes than a short file; the run must still exit 0.
TEST_F(Convert, ADocumentOverTheNodeLimitStillConverts) {
  std::string big = "# Big\n\n";
  while (big.size() < 1400 * 1024) big += "- *a* `b` [c](#big) **d** e\n";
  write("big.md", big);
  const ProcessResult r = run({"big.md", "-o", "big.html", "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Pictures and local files still resolve from where the page is written.
TEST_F(Convert, LocalFilesRebasedFromTheWrittenPage) {
  write("docs/img.png", "\x89PNG\r\n\x1A\n....");
  write("docs/notes.txt", "notes");
  write("docs/index.md", "# I\n\n![a](img.png) [n](notes.txt) ![m](gone.png)\n");
  // b.md reaches the same picture and file from one folder down, with a fragment on the file link.
  write("docs/sub/b.md", "# B\n\n![b](../img.png) [up](../notes.txt#x)\n");
  struct Case {
    std::vector<std::string> args;
    std::string page;
    std::vector<std::string> has;
  };
  // Paths are rewritten relative to the page's folder: docs/img.png becomes ../docs/img.png from
  // out/page.html, img.png from docs/page.html and docs/img.png from b.html at the top; a fragment
  // such as #x stays.
  const Case cases[] = {
      {{"docs", "-o", "out/page.html"}, "out/page.html",
       {"src=\"../docs/img.png\" alt=\"a\"", "href=\"../docs/notes.txt\"",
        "src=\"../docs/img.png\" alt=\"b\"", "href=\"../docs/notes.txt#x\""}},
      {{"docs", "-o", "docs/page.html"}, "docs/page.html",
       {"src=\"img.png\" alt=\"a\"", "src=\"img.png\" alt=\"b\"", "href=\"notes.txt#x\""}},
      {{"docs/sub/b.md", "-o", "b.html"}, "b.html", {"src=\"docs/img.png\" alt=\"b\""}},
  };
  // Made first because -o into a missing folder fails, as the JSON test's output/unwritable case
  // shows.
  fs::create_directories(dir_ / "out");
  for (const Case& c : cases) {
    const ProcessResult r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string page = read(c.page);
    for (const std::string& h : c.has) EXPECT_NE(page.find(h), std::string::npos) << c.page << ": " << h;
  }
  // A link to a missing local file gives a file/missing note, which --strict turns into exit 3.
  const ProcessResult missing = run({"docs/index.md", "-o", "-", "--strict"});
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.err.find("note: file/missing \xC2\xB7 index.md:3 \xC2\xB7 gone.png"), std::string::npos)
      << missing.err;
}

// Embedded pictures are checked by their bytes, whatever their names say.
TEST_F(Convert, EmbedImages) {
  // Each case points doc.md at one file and converts with --embed-images; the type comes from the
  // leading bytes, so png-named.jpg embeds as PNG.
  struct Case {
    std::string file;
    std::string bytes;
    std::string srcStart;  // empty: not embedded
    std::string note;
  };
  const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  const Case cases[] = {
      {"p.png", "\x89PNG\r\n\x1A\nrest", "data:image/png;base64,iVBORw0KGgpyZXN0", ""},
      {"j.jpg", "\xFF\xD8\xFF\xE0rest", "data:image/jpeg;base64,", ""},
      {"g.gif", "GIF89a...", "data:image/gif;base64,R0lGODlh", ""},
      {"w.webp", std::string("RIFF\x04\0\0\0WEBPVP8 ", 16), "data:image/webp;base64,", ""},
      {"s.svg", svg, "data:image/svg+xml;base64,", ""},
      {"png-named.jpg", "\x89PNG\r\n\x1A\n", "data:image/png;base64,", ""},
      {"text.png", "not a picture", "", "image/not-a-picture"},
      {"absent.png", "", "", "file/missing"},
      {"huge.png", "\x89PNG\r\n\x1A\n" + std::string(4 * 1024 * 1024, 'x'), "", "image/too-large"},
  };
  for (const Case& c : cases) {
    // absent.png is never written, giving the file/missing case; earlier files stay in the folder
    // but doc.md names only the current one.
    if (c.file != "absent.png") write(c.file, c.bytes);
    write("doc.md", "# D\n\n![pic](" + c.file + ")\n");
    const ProcessResult r = run({"doc.md", "--embed-images", "-o", "-"});
    // A picture that cannot be embedded still exits 0: its src stays the plain file name and a
    // note at doc.md:3 gives the reason, such as image/too-large for the file of just over 4 MiB.
    ASSERT_EQ(r.exitCode, 0) << c.file << r.err;
    const std::size_t src = r.out.find("<img src=\"");
    ASSERT_NE(src, std::string::npos) << c.file;
    // 10 is the length of <img src=", so value is the attribute's text up to its closing quote.
    const std::string value = r.out.substr(src + 10, r.out.find('"', src + 10) - src - 10);
    if (c.srcStart.empty()) {
      EXPECT_EQ(value, c.file) << c.file;
      EXPECT_NE(r.err.find("note: " + c.note + " \xC2\xB7 doc.md:3"), std::string::npos) << r.err;
    } else {
      EXPECT_TRUE(value.starts_with(c.srcStart)) << c.file << ": " << value.substr(0, 60);
      EXPECT_EQ(r.err.find("note:"), std::string::npos) << r.err;
    }
  }
}

// `help` and `--version` answer the same way for every command.
TEST(ConvertCommandLine, HelpAndVersionEverywhere) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"help"}, {"help", "convert"}, {"help", "diagram"}}) {
    std::vector<std::string> full{PW_PAGEWRIGHT_BIN};
    full.insert(full.end(), args.begin(), args.end());
    // No working folder is given, so these runs use the test's own.
    const ProcessResult r = pw::testing::runProcess(full, "");
    EXPECT_EQ(r.exitCode, 0) << args.back();
    EXPECT_TRUE(r.out.starts_with("Usage: pagewright")) << r.out;
  }
  // An unknown help topic is a usage mistake, exit 2.
  const ProcessResult unknown = pw::testing::runProcess({PW_PAGEWRIGHT_BIN, "help", "nope"}, "");
  EXPECT_EQ(unknown.exitCode, 2);
  // --version after any of these commands prints the same single line on standard output.
  for (const char* command : {"convert", "render", "diagram"}) {
    const ProcessResult r = pw::testing::runProcess({PW_PAGEWRIGHT_BIN, command, "--version"}, "");
    EXPECT_EQ(r.out, "pagewright " PW_VERSION "\n") << command;
  }
}

}  // namespace
