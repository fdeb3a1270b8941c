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

class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("pw_convert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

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
  ProcessResult run(std::vector<std::string> args, std::string_view input = {}) {
    args.insert(args.begin(), PW_PAGEWRIGHT_BIN);
    args.insert(args.begin() + 1, "convert");
    return pw::testing::runProcess(args, input, dir_.string());
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(Convert, FolderBecomesOnePageWithLinksBetweenSubfolders) {
  write("docs/guide/setup.md", "# Setup\n\n## Install\n\nBack to [home](../index.md).\n");
  write("docs/index.md", "# Home\n\nSee [install](guide/setup.md#install) and [gone](gone.md).\n");
  write("docs/notes.txt", "not Markdown");
  write("docs/.hidden/secret.md", "# Hidden\n");
  const ProcessResult r = run({"docs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "note: link/unresolved \xC2\xB7 index.md \xC2\xB7 gone.md\n");
  const std::string page = read("documents.html");
  // Sorted by path, named relative to the deepest folder holding them all.
  EXPECT_LT(page.find("data-doc=\"guide-setup\""), page.find("data-doc=\"index\""));
  EXPECT_NE(page.find("<a href=\"#guide-setup--install\">install</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#index\">home</a>"), std::string::npos);
  EXPECT_EQ(page.find("Hidden"), std::string::npos);
  EXPECT_EQ(page.find("not Markdown"), std::string::npos);
}

TEST_F(Convert, StandardInputToStandardOutput) {
  const ProcessResult r = run({"-", "-o", "-"}, "Plain text, no heading.\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("<title>stdin</title>"), std::string::npos);
  EXPECT_NE(r.out.find("<span class=\"md-doc-path\">stdin.md</span>"), std::string::npos);
  EXPECT_EQ(r.err, "note: title/fallback \xC2\xB7 stdin.md \xC2\xB7 stdin\n");
  EXPECT_EQ(entries(), std::vector<std::string>{});
}

// The command and the converter page share one build: same files, same bytes.
TEST_F(Convert, SameBytesAsTheConverterWithItsDefaults) {
  const std::string a = "# Alpha\n\nSee [beta](b.md).\n\n## One\n\n## Two\n";
  const std::string b = "---\ntitle: Beta\n---\nText with a footnote[^1].\n\n[^1]: Here.\n";
  write("a.md", a);
  write("b.md", b);
  const ProcessResult r = run({"a.md", "b.md", "-o", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  pw::app::BuildSettings settings;
  settings.tocLabel = pw::app::tocLabel("en", "en");
  settings.css = pw::app::widthCss("wide");
  const pw::app::BuildOutcome outcome = pw::app::build({{"a.md", a}, {"b.md", b}}, settings);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(r.out, outcome.html);
}

TEST_F(Convert, OptionsReachThePage) {
  write("one.md", "# One\n\n## A\n\n## B\n");
  write("extra.css", "body { outline: 1px solid red; }\n");
  const ProcessResult r =
      run({"one.md", "--title", "Handbook", "--lang", "fr", "--theme", "dark", "--width",
           "reading", "--no-toc", "--label", "Internal", "--version", "2.1", "--date",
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

TEST_F(Convert, ExitCodes) {
  write("ok.md", "# Fine\n");
  write("warn.md", "# Warn\n\n[x](nowhere.md)\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errHas;
  };
  const Case cases[] = {
      {{}, 2, "convert needs at least one INPUT"},
      {{"ok.md", "--theme", "sepia"}, 2, "--theme takes light, dark or auto"},
      {{"ok.md", "--width", "narrow"}, 2, "--width takes wide or reading"},
      {{"ok.md", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"ok.md", "--json", "-o", "-"}, 2, "--json and '-o -'"},
      {{"-", "-"}, 2, "only once"},
      {{"absent.md"}, 4, "cannot read 'absent.md'"},
      {{"ok.md", "--css", "absent.css"}, 4, "cannot read 'absent.css'"},
      {{"ok.md", "--lang", "not a tag!"}, 1,
       "pagewright: The page could not be built.\npagewright: mdHtmlDocument.build: \"lang\" "
       "must be a BCP 47-like language tag (md/document-bad-option)\n"},
      {{"warn.md", "--strict"}, 3, "note: link/unresolved"},
      {{"warn.md", "-o", "page.html"}, 0, "note: link/unresolved \xC2\xB7 warn.md \xC2\xB7 nowhere.md"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = run(c.args);
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << joined << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << joined << "\n" << r.err;
  }
  // Only the successful run wrote a page.
  EXPECT_EQ(entries(), (std::vector<std::string>{"ok.md", "page.html", "warn.md"}));
}

TEST_F(Convert, FailedRunsLeaveTheExistingPageWhole) {
  write("doc.md", "# Doc\n\n[x](nowhere.md)\n");
  write("doc.html", "earlier page");
  EXPECT_EQ(run({"doc.md", "--lang", "??"}).exitCode, 1);
  EXPECT_EQ(run({"doc.md", "--strict"}).exitCode, 3);
  EXPECT_EQ(read("doc.html"), "earlier page");
  EXPECT_EQ(entries(), (std::vector<std::string>{"doc.html", "doc.md"}));

  // A folder in the way of the output: the write fails and leaves no temporary file.
  fs::create_directories(dir_ / "blocked.html");
  const ProcessResult r = run({"doc.md", "-o", "blocked.html"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write 'blocked.html'"), std::string::npos) << r.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"blocked.html", "doc.html", "doc.md"}));

  EXPECT_EQ(run({"doc.md"}).exitCode, 0);
  EXPECT_NE(read("doc.html").find("<!DOCTYPE html>"), std::string::npos);
}

TEST_F(Convert, DrawsDiagramBlocksUnlessAsked) {
  write("d.md", "# D\n\n```mermaid\npie\n  \"a\" : 1\n  \"b\" : 2\n```\n\n```mermaid\nnot a diagram\n```\n");
  write("plain.md", "# P\n");
  const ProcessResult drawn = run({"d.md", "-o", "-"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_NE(drawn.out.find("<div class=\"zel-diagram-host\"><svg"), std::string::npos);
  EXPECT_NE(drawn.out.find("div.md-body .zel-diagram-host"), std::string::npos);
  // What the engine cannot draw stays as code, with its note.
  EXPECT_NE(drawn.out.find("<pre><code class=\"language-mermaid\">not a diagram"), std::string::npos);
  EXPECT_EQ(drawn.err, "note: diagram/unknown-type \xC2\xB7 d.md \xC2\xB7 diagram 2: not\n");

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
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // holds the pipe open
  ASSERT_GE(reader, 0);
  const ProcessResult r = run({"doc.md", "-o", "out.pipe"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string got(16, '\0');
  EXPECT_EQ(::read(reader, got.data(), got.size()), 16);
  EXPECT_EQ(got, "<!DOCTYPE html>\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Convert, JsonOutcome) {
  write("a.md", "# A\n\n[x](nowhere.md)\n");
  const ProcessResult ok = run({"a.md", "--json"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out,
            "{\n  \"ok\": true,\n  \"fileName\": \"a.html\",\n  \"warnings\": [\n    {\n"
            "      \"code\": \"link/unresolved\",\n      \"document\": \"a.md\",\n"
            "      \"detail\": \"nowhere.md\"\n    }\n  ]\n}\n");
  EXPECT_TRUE(fs::exists(dir_ / "a.html"));

  const ProcessResult bad = run({"a.md", "--json", "--lang", "x"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out,
            "{\n  \"ok\": false,\n  \"error\": {\n    \"code\": \"md/document-bad-option\",\n"
            "    \"message\": \"mdHtmlDocument.build: \\\"lang\\\" must be a BCP 47-like language "
            "tag\"\n  }\n}\n");
}

}  // namespace
