// The build itself, kept apart from the pure operations: only this calls the page builder.
#include <exception>
#include <string>
#include <vector>

#include "app.h"

namespace pw::app {

BuildOutcome build(const std::vector<Document>& documents, const BuildSettings& settings) {
  BuildOutcome outcome;
  try {
    auto result = page::build(pageRequest(documents, settings));
    outcome.html = std::move(result.html);
    outcome.documents = std::move(result.documents);
    outcome.warnings = std::move(result.warnings);
    outcome.fileName = fileName(documents, settings.title);
    outcome.ok = true;
  } catch (const md::MdError& error) {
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
