// `pagewright diagram` as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

using pw::testing::ProcessResult;

// Runs the binary in the current working folder with input on standard input; no temporary folder
// is set up, unlike the convert fixture.
ProcessResult pagewright(std::vector<std::string> args, std::string_view input = {}) {
  args.insert(args.begin(), PW_PAGEWRIGHT_BIN);
  return pw::testing::runProcess(args, input);
}

// Two slices and 37 bytes; the limit cases below rely on that size and on the two nodes.
constexpr std::string_view kPie = "pie title Pets\n\"Dogs\" : 3\n\"Cats\" : 1\n";

TEST(CliDiagram, DrawsFromStandardInputOrAFile) {
  const ProcessResult fromStdin = pagewright({"diagram"}, kPie);
  EXPECT_EQ(fromStdin.exitCode, 0);
  EXPECT_EQ(fromStdin.err, "");
  EXPECT_TRUE(fromStdin.out.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_TRUE(fromStdin.out.ends_with("</svg>\n"));

  // The same source from a file, or from "-" naming standard input, must give the very same SVG.
  const std::string path = ::testing::TempDir() + "pagewright_cli_pie.mmd";
  std::ofstream(path, std::ios::binary) << kPie;
  const ProcessResult fromFile = pagewright({"diagram", path});
  EXPECT_EQ(fromFile.exitCode, 0);
  EXPECT_EQ(fromFile.out, fromStdin.out);
  EXPECT_EQ(pagewright({"diagram", "-"}, kPie).out, fromStdin.out);
}

TEST(CliDiagram, OptionsReachTheEngine) {
  // --font-size=20 shows the option=value form is read; the title is escaped as XML in the output.
  const ProcessResult r = pagewright({"diagram", "--theme", "forest", "--font-size=20", "--title",
                                      "Given <title>", "--id-prefix", "ok"},
                                     kPie);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("zel-theme-forest"), std::string::npos);
  EXPECT_NE(r.out.find(" font-size=\"20\""), std::string::npos);
  EXPECT_NE(r.out.find("<title>Given &lt;title&gt;</title>"), std::string::npos);
}

TEST(CliDiagram, DiagnosticsGoToStandardErrorOneALine) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string err;
  };
  // Each diagnostic is a line of line:column: code: detail; 0:0 means not tied to a place, and
  // starts_with allows more lines after.
  const Case cases[] = {
      // Drawn with warnings.
      {{"diagram", "--theme", "Dark"}, "pie\n\"A\" : 1\nwhat\n", 0, "3:1: diagram/syntax: what\n"},
      // Nothing drawn.
      {{"diagram"}, "", 1, "0:0: diagram/unknown-type: empty source\n"},
      {{"diagram"}, "info", 1, "0:0: diagram/unsupported-family: info is not drawn by this build\n"},
      {{"diagram", "--max-bytes", "10"},
       std::string(kPie),
       1,
       "0:0: diagram/limit: source is 37 bytes, over maxSourceBytes 10\n"},
      {{"diagram", "--max-nodes", "1", "--max-edges", "7"},
       std::string(kPie),
       1,
       "0:0: diagram/limit: 2 nodes / 0 edges, over maxNodes 1 / maxEdges 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ProcessResult r = pagewright(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    // Standard output is empty exactly when the run fails.
    EXPECT_EQ(r.out.empty(), c.exitCode != 0);
  }
}

TEST(CliDiagram, UsageMistakesExitTwo) {
  // Each exits 2 with nothing on standard output: a number unreadable or out of range, an unknown
  // theme, a bad id prefix, a flag missing its value, an unknown flag, two inputs.
  const std::vector<std::string> cases[] = {
      {"diagram", "--font-size", "big"},
      {"diagram", "--font-size", "200"},
      {"diagram", "--theme", "sepia"},
      {"diagram", "--id-prefix", "9"},
      {"diagram", "--max-nodes", "0"},
      {"diagram", "--max-nodes", "1e999"},
      {"diagram", "--max-bytes"},
      {"diagram", "--bogus"},
      {"diagram", "a.mmd", "b.mmd"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ProcessResult r = pagewright(args, kPie);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("pagewright: ")) << r.err;
  }
  // --help must list every option.
  const ProcessResult help = pagewright({"diagram", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag : {"--theme", "--font-size", "--id-prefix", "--title", "--max-bytes",
                           "--max-nodes", "--max-edges"}) {
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
