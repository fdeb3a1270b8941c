// The pagewright command as a user runs it: exit codes, input handling, flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

using pw::testing::ProcessResult;

ProcessResult pagewright(std::vector<std::string> args, std::string_view input = {}) {
  args.insert(args.begin(), PW_PAGEWRIGHT_BIN);
  return pw::testing::runProcess(args, input);
}

std::string tempFile(const std::string& name, std::string_view content) {
  std::string path = ::testing::TempDir() + "pagewright_cli_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

bool isOneLine(const std::string& s) {
  return !s.empty() && s.back() == '\n' && std::count(s.begin(), s.end(), '\n') == 1;
}

TEST(CliUsage, ErrorsExitTwoWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string stderrText;  // empty: only checked to be one line
  };
  const Case cases[] = {
      {{"render", "--x"}, "pagewright: unknown option '--x'\n"},
      {{"render", "-x"}, "pagewright: unknown option '-x'\n"},
      {{"render", "--unsafe=yes"}, ""},
      {{"render", "a.md", "b.md"}, ""},
      {{"convertify"}, "pagewright: unknown command 'convertify'\n"},
      {{"--bogus"}, "pagewright: unknown option '--bogus'\n"},
      {{}, ""},
      {{"render", "--bad\nsecond line"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(no arguments)") : c.args.back());
    ProcessResult r = pagewright(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_TRUE(r.err.starts_with("pagewright: ")) << r.err;
    if (!c.stderrText.empty()) {
      EXPECT_EQ(r.err, c.stderrText);
    }
  }
}

TEST(CliUsage, HelpAndVersionGoToStandardOutput) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--help"}, {"render", "--help"}, {"render", "-h"}}) {
    ProcessResult r = pagewright(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Usage: pagewright")) << r.out;
  }
  ProcessResult help = pagewright({"render", "--help"});
  for (const char* flag : {"--unsafe", "--no-tagfilter", "--smart", "--smart-dashes", "--sourcepos",
                           "--no-autolink-ext", "--version"}) {
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  }
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--version"}, {"render", "--version"}}) {
    ProcessResult r = pagewright(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "pagewright " PW_VERSION "\n");
  }
}

TEST(CliInput, UnreadableFileExitsOneNamingIt) {
  std::string missing = ::testing::TempDir() + "pagewright_cli_no_such_file.md";
  ProcessResult r = pagewright({"render", missing});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(isOneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("'" + missing + "'"), std::string::npos) << r.err;

  ProcessResult dir = pagewright({"render", ::testing::TempDir()});
  EXPECT_EQ(dir.exitCode, 1);
  EXPECT_NE(dir.err.find(::testing::TempDir()), std::string::npos) << dir.err;
}

TEST(CliInput, ReadsFileOrStandardInputAsUtf8) {
  struct Case {
    const char* name;
    std::string input;
    std::string html;
  };
  const Case cases[] = {
      {"plain", "# Hi\n\ntext\n", "<h1>Hi</h1>\n<p>text</p>\n"},
      {"bom dropped", "\xEF\xBB\xBF# Hi\n", "<h1>Hi</h1>\n"},
      {"only the leading bom", "\xEF\xBB\xBF\xEF\xBB\xBFx\n", "<p>\xEF\xBB\xBFx</p>\n"},
      {"invalid bytes",
       "a\xFF"
       "b\xC3\n",
       "<p>a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD</p>\n"},
      {"empty", "", ""},
      {"no final line feed", "*a*", "<p><em>a</em></p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult dash = pagewright({"render", "-"}, c.input);
    EXPECT_EQ(dash.exitCode, 0) << dash.err;
    EXPECT_EQ(dash.out, c.html);
    ProcessResult implicit = pagewright({"render"}, c.input);
    EXPECT_EQ(implicit.out, c.html);
    ProcessResult file = pagewright({"render", tempFile("input.md", c.input)});
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, c.html);
  }
}

TEST(CliInput, LargeInputRoundTripsThroughPipes) {
  std::string input;
  std::string html;
  for (int i = 0; i < 20000; ++i) {
    input += "line " + std::to_string(i) + "\n\n";
    html += "<p>line " + std::to_string(i) + "</p>\n";
  }
  ProcessResult r = pagewright({"render"}, input);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, html);
}

TEST(CliFlags, BadFormatOrExtensionIsAUsageError) {
  ProcessResult format = pagewright({"render", "--to", "pdf"}, "a");
  EXPECT_EQ(format.exitCode, 2);
  EXPECT_EQ(format.err, "pagewright: --to takes html, xml or markdown, got 'pdf'\n");
  ProcessResult extension = pagewright({"render", "--extensions", "emoji,sparkle"}, "a");
  EXPECT_EQ(extension.exitCode, 2);
  EXPECT_EQ(extension.err, "pagewright: unknown extension 'sparkle'\n");
}

TEST(CliFlags, EngineLimitFailsWithItsCode) {
  ProcessResult r = pagewright({"render"}, std::string(1001, '>') + " deep\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "pagewright: md/limit-exceeded: md.parse: nesting depth exceeded limit (1000)\n");
}

TEST(CliFlags, MapToEngineOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string html;
  };
  const Case cases[] = {
      {{"render"}, "<b>x</b>\n", "<p>x</p>\n"},
      {{"render", "--unsafe"}, "<b>x</b>\n", "<p><b>x</b></p>\n"},
      {{"render", "--unsafe"}, "<script>x</script>\n", "&lt;script>x&lt;/script>\n"},
      {{"render", "--unsafe", "--no-tagfilter"}, "<script>x</script>\n", "<script>x</script>\n"},
      {{"render"}, "[a](javascript:x)\n", "<p><a href=\"\">a</a></p>\n"},
      {{"render"}, "\"a\" -- b...\n", "<p>&quot;a&quot; -- b...</p>\n"},
      {{"render", "--smart"},
       "\"a\"\n",
       "<p>\xE2\x80\x9C"
       "a\xE2\x80\x9D</p>\n"},
      {{"render", "--smart-dashes"},
       "a -- b---c...\n",
       "<p>a \xE2\x80\x93 b\xE2\x80\x94"
       "c\xE2\x80\xA6</p>\n"},
      {{"render"},
       "www.example.com\n",
       "<p><a href=\"http://www.example.com\">www.example.com</a></p>\n"},
      {{"render", "--no-autolink-ext"}, "www.example.com\n", "<p>www.example.com</p>\n"},
      {{"render", "--sourcepos"}, "# a\n", "<h1>a</h1>\n"},
      {{"render", "--to", "markdown"}, "*a*  \n- b\n", "*a*\n\n- b\n"},
      {{"render", "--to=xml"},
       "a\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n"
       "<document xmlns=\"http://commonmark.org/xml/1.0\" sourcepos=\"1:1-1:1\">\n"
       "  <paragraph sourcepos=\"1:1-1:1\">\n"
       "    <text>a</text>\n  </paragraph>\n</document>\n"},
      {{"render", "--extensions", "none"}, "==a==\n", "<p>==a==</p>\n"},
      {{"render", "--extensions", "highlight,emoji"}, "==a== :fire:\n",
       "<p><mark>a</mark> \xF0\x9F\x94\xA5</p>\n"},
      {{"render", "--extensions", "mdHighlight"}, "==a==\n", "<p><mark>a</mark></p>\n"},
      {{"render", "--extensions", "all"}, "H~2~O\n", "<p>H<sub>2</sub>O</p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ProcessResult r = pagewright(c.args, c.input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.html);
  }
}

}  // namespace
