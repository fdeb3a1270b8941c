// The build itself, kept apart from the pure operations: only this calls the page builder.
#include <exception>
#include <string>
#include <vector>

#include "app.h"

namespace pw::app {

// Results are written to `outcome` only after every step has succeeded, so a failure can reset it
// to empty and leave just the error.
BuildOutcome build(std::vector<Document> documents, const BuildSettings& settings,
                   const DiagramEngine& diagrams) {
  BuildOutcome outcome;
  try {
    // The name is taken before the documents are moved into the request, because fileName reads
    // their count and first path.
    std::string name = fileName(documents, settings.title);
    auto result = page::build(pageRequest(std::move(documents), settings));
    outcome.warnings = std::move(result.warnings);
    // An empty DiagramEngine means no engine, so the builder's diagram code blocks stay as
    // written.
    if (diagrams) {
      std::vector<std::string> paths;
      std::vector<std::vector<int>> fenceLines;
      paths.reserve(result.documents.size());
      // Both lists are parallel, with one entry per rendered document in page order; diagramPass
      // indexes them by how many articles precede a block.
      for (const page::RenderedDocument& d : result.documents) {
        paths.push_back(d.path);
        fenceLines.push_back(d.diagramLines);
      }
      outcome.html =
          diagramPass(std::move(result.html), paths, diagrams, outcome.warnings, fenceLines);
    } else {
      outcome.html = std::move(result.html);
    }
    outcome.documents = std::move(result.documents);
    outcome.fileName = std::move(name);
    outcome.ok = true;
  } catch (const md::MdError& error) {
    // The reset drops warnings and any other partly set fields, so a failed outcome carries only
    // its error.
    outcome = {};
    outcome.error = {error.code(), error.what()};
  } catch (const std::exception& error) {
    outcome = {};
    outcome.error = {"error", error.what()};
  } catch (...) {
    outcome = {};
    outcome.error = {"error", "unknown error"};
  }
  return outcome;
}

}  // namespace pw::app
