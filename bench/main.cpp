// `./pw bench`: engine throughput, whole-process throughput, peak memory, and
// scaling on pathological inputs. Figures are medians; ratios compare runs made
// in this same process.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "diagram_kinds.h"
#include "extensions.h"
#include "flowchart_layout.h"
#include "md.h"
#include "measure.h"
#include "pathological_inputs.h"

namespace {

using pw::bench::medianSeconds;

// Decimal megabyte, used for every MB and MB/s figure here.
constexpr double kMB = 1e6;

// The result is discarded; only the time spent matters to pathologicalScaling.
std::string parseAndRender(const std::string& input) {
  pw::md::Tree tree = pw::md::parse(input);
  return pw::md::renderHtml(tree.document);
}

// A fresh tree and a fresh output string every run, like the facade's.
double engineMBps(const std::string& input, int runs) {
  // Output sizes are summed and checked after timing, so each timed run's output is used.
  std::size_t sink = 0;
  double s = medianSeconds(runs, [&] {
    pw::md::Tree tree = pw::md::parse(input);
    std::string out;
    // Room for the HTML at 1.25 × the input, e.g. 12.5 MB for 10 MB, before rendering starts.
    out.reserve(input.size() + input.size() / 4);
    pw::md::renderHtml(tree.document, {}, out);
    sink += out.size();
  });
  if (sink == 0) std::puts("(empty output)");
  // E.g. 10 MB parsed and rendered in a median 0.05 s gives 200 MB/s.
  return input.size() / kMB / s;
}

// Through the facade, with its limit check (node count lifted: these documents
// are far larger than a page), with no extensions or with the full bundle.
double facadeMBps(const std::string& input, int runs, bool bundle) {
  pw::md::EngineOptions options;
  options.maxNodes = pw::md::kUnlimited;
  pw::md::Engine engine = pw::md::createMd(options);
  // Extensions are installed before timing, so only parsing and rendering are measured.
  if (bundle) pw::md::ext::useFullBundle(engine);
  std::size_t sink = 0;
  double s = medianSeconds(runs, [&] {
    pw::md::Tree tree = engine.parse(input);
    sink += engine.render(tree).size();
  });
  if (sink == 0) std::puts("(empty output)");
  return input.size() / kMB / s;
}

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

void engineThroughput(const std::string& spec, const std::string& docs, const std::string& heavy) {
  // Reference: one escaping pass over the same bytes, the least any renderer does.
  std::size_t sink = 0;
  // The printed multiple is time per run over this pass, e.g. 10 MB at 200 MB/s takes 0.05 s, and
  // over a 0.01 s escaping pass that shows 5.0x.
  double escapeS = medianSeconds(9, [&] { sink += pw::md::escapeHtml(spec).size(); });
  double specRate = engineMBps(spec, 9);
  double docsRate = engineMBps(docs, 9);
  std::printf("engine parse+render (in process, median of 9)\n");
  std::printf("  spec text  %6.1f MB  %7.1f MB/s  (%.1fx the time of one escaping pass)\n",
              spec.size() / kMB, specRate, (spec.size() / kMB / specRate) / escapeS);
  std::printf("  docs set   %6.1f MB  %7.1f MB/s\n", docs.size() / kMB, docsRate);
  std::printf("  markup-heavy docs %4.1f MB  %7.1f MB/s\n", heavy.size() / kMB, engineMBps(heavy, 9));
  double specFacade = facadeMBps(spec, 9, false);
  double docsFacade = facadeMBps(docs, 9, false);
  std::printf("through the facade, no extensions (median of 9)\n");
  // Below 1 means the facade is slower than calling the engine directly.
  std::printf("  spec text  %7.1f MB/s  (%.2fx the direct figure)\n", specFacade, specFacade / specRate);
  std::printf("  docs set   %7.1f MB/s  (%.2fx the direct figure)\n", docsFacade, docsFacade / docsRate);
  double specBundle = facadeMBps(spec, 9, true);
  double docsBundle = facadeMBps(docs, 9, true);
  std::printf("through the facade, all ten extensions (median of 9)\n");
  std::printf("  spec text  %7.1f MB/s  (%.2fx the direct figure)\n", specBundle, specBundle / specRate);
  std::printf("  docs set   %7.1f MB/s  (%.2fx the direct figure)\n", docsBundle, docsBundle / docsRate);
  (void)sink;
}

void processThroughput(const std::string& spec) {
  std::string path = "/tmp/pw-bench-commonmark.md";
  writeFile(path, spec);
  std::vector<double> times;
  long rss = 0;
  // The first failing run abandons this section and prints no figures.
  for (int i = 0; i < 7; ++i) {
    auto run = pw::bench::runProcess({PW_PAGEWRIGHT_BIN, "render", path}, "/dev/null");
    if (run.exitCode != 0) {
      std::printf("pagewright render failed (exit %d)\n", run.exitCode);
      return;
    }
    times.push_back(run.seconds);
    // Peak memory is the largest over all runs, while time is the median.
    rss = std::max(rss, run.maxRssKiB);
  }
  std::sort(times.begin(), times.end());
  double s = times[times.size() / 2];
  std::printf("pagewright render process (median of 7)\n");
  // E.g. 25600 KiB against a 10 MB input prints 26.2 MB = 2.62x input.
  std::printf("  spec text  %6.1f MB  %7.1f MB/s  peak memory %.1f MB = %.2fx input\n",
              spec.size() / kMB, spec.size() / kMB / s, rss * 1024.0 / kMB,
              rss * 1024.0 / static_cast<double>(spec.size()));
  std::remove(path.c_str());
}

// A documentation set as users convert it: `files` Markdown files in a few
// folders, about `bytes` in all, each linking to the next one's headings.
std::string writeDocsSet(const std::string& docs, int files) {
  const std::string root = "/tmp/pw-bench-docs";
  std::filesystem::remove_all(root);
  // Target size of each file; the 3.6 MB corpus in 60 files gives 60000 bytes.
  const std::size_t share = docs.size() / static_cast<std::size_t>(files);
  std::size_t at = 0;
  for (int i = 0; i < files; ++i) {
    // Each cut is the first blank line at least `share` bytes past the previous cut, so no
    // paragraph is split; the last file takes the rest. When no blank line is left, this file
    // takes everything and the later ones get only their headings.
    std::size_t end = i + 1 == files ? docs.size() : docs.find("\n\n", at + share);
    if (end == std::string::npos) end = docs.size();
    // Ten files per folder: chapters 0 to 9 in part-0, 10 to 19 in part-1.
    const std::string folder = root + "/part-" + std::to_string(i / 10);
    std::filesystem::create_directories(folder);
    // The last chapter links back to chapter 0; the `#overview` anchor points at the `## Overview`
    // heading every file gets.
    const int next = (i + 1) % files;
    std::string text = "# Chapter " + std::to_string(i) + "\n\nNext: [chapter " +
                       std::to_string(next) + "](../part-" + std::to_string(next / 10) +
                       "/chapter-" + std::to_string(next) + ".md#overview).\n\n## Overview\n\n" +
                       docs.substr(at, end - at) + "\n";
    writeFile(folder + "/chapter-" + std::to_string(i) + ".md", text);
    at = end;
  }
  return root;
}

// -1 when any run exits nonzero; callers test for a negative value.
double medianProcessSeconds(const std::vector<std::string>& argv, const std::string& input,
                            int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto run = pw::bench::runProcess(argv, input);
    if (run.exitCode != 0) return -1;
    times.push_back(run.seconds);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void convertThroughput() {
  const std::string docs = pw::bench::docsCorpus(3'600'000);
  const std::string root = writeDocsSet(docs, 60);
  const std::string concatenated = "/tmp/pw-bench-docs.md";
  writeFile(concatenated, docs);
  const std::string page = "/tmp/pw-bench-page.html";
  // The same 3.6 MB in 60 files, converted into one page.
  const double convertS =
      medianProcessSeconds({PW_PAGEWRIGHT_BIN, "convert", root, "-o", page}, "/dev/null", 9);
  // Reference: the same bytes through the engine with the page builder's extensions, one file.
  const double renderS = medianProcessSeconds(
      {PW_PAGEWRIGHT_BIN, "render", "--unsafe", "--extensions", "frontmatter,footnotes,toc,admonitions",
       concatenated},
      "/dev/null", 9);
  if (convertS < 0 || renderS < 0) {
    std::printf("pagewright convert or render failed\n");
    return;
  }
  std::printf("pagewright convert process, 60 files (median of 9)\n");
  std::printf("  docs set   %6.1f MB  %7.3f s  %7.1f MB/s  (%.2fx the time of render on one file)\n",
              docs.size() / kMB, convertS, docs.size() / kMB / convertS, convertS / renderS);
  std::filesystem::remove_all(root);
  std::remove(concatenated.c_str());
  std::remove(page.c_str());
}

void pathologicalScaling() {
  std::printf("pathological inputs: time per MB at n and 10n (ratio ~1 means linear)\n");
  double worst = 0;
  for (const auto& p : pw::md::testing::pathologicalInputs()) {
    // make takes sizes n and 10n; time is divided by each input's size, so linear work gives a
    // ratio near 1.
    std::string small = p.make(5000);
    std::string large = p.make(50000);
    double ts = medianSeconds(3, [&] { parseAndRender(small); }) / (small.size() / kMB);
    double tl = medianSeconds(3, [&] { parseAndRender(large); }) / (large.size() / kMB);
    // E.g. 2 ms/MB at n and 2.4 ms/MB at 10n give x1.20.
    double ratio = tl / ts;
    worst = std::max(worst, ratio);
    std::printf("  %-28s %8.1f KB  %8.2f ms/MB -> %8.1f KB  %8.2f ms/MB  x%.2f\n", p.name,
                small.size() / 1e3, ts * 1e3, large.size() / 1e3, tl * 1e3, ratio);
  }
  std::printf("  worst growth of time per MB over a tenfold size: x%.2f\n", worst);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is read; a name matching no section still builds both corpora and
  // exits 0 with nothing measured.
  std::string only = argc > 1 ? argv[1] : "";
  // Before anything else, while this process is at its smallest (see below).
  if (only.empty() || only == "diagrams") pw::bench::diagramKinds();
  // These two sections return early, so the 10 MB corpus is never built for them.
  if (only == "diagrams") return 0;
  if (only.empty() || only == "flowchart") pw::bench::flowchartLayout();
  if (only == "flowchart") return 0;
  std::string spec = pw::bench::specCorpus(10'000'000);
  // First, while this process is small: a child's peak memory counts what it
  // inherited from this process until its exec.
  if (only.empty() || only == "process") processThroughput(spec);
  // Runs for "process" as well as for "convert".
  if (only.empty() || only == "process" || only == "convert") convertThroughput();
  // Generated after the process sections, keeping this process small while their children run.
  std::string docs = pw::bench::docsCorpus(5'000'000);
  std::string heavy = pw::bench::docsCorpus(5'000'000, 5);
  if (only.empty() || only == "engine") engineThroughput(spec, docs, heavy);
  if (only.empty() || only == "pathological") pathologicalScaling();
  return 0;
}
