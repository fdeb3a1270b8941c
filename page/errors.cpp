/*
 * Throws the page component's two kinds of contract error. throwBadInput covers malformed
 * documents; its index and field context are null when not given. throwBadOption covers a bad
 * option value and carries the option's name and the value received, after a `where` prefix.
 */
#include "errors.h"

#include <string>

namespace pw::page {

void throwBadInput(std::string_view text, std::optional<double> index,
                   std::optional<std::string_view> field) {
  md::ErrorContext context;
  context.push_back({"index", index ? md::ContextValue(*index) : md::ContextValue(nullptr)});
  context.push_back(
      {"field", field ? md::ContextValue(std::string(*field)) : md::ContextValue(nullptr)});
  throw md::ContractError("md/document-bad-input", "mdHtmlDocument: " + std::string(text),
                          std::move(context));
}

void throwBadOption(std::string_view option, md::ContextValue got, std::string_view text,
                    std::string_view where) {
  throw md::ContractError("md/document-bad-option",
                          std::string(where) + ": " + std::string(text),
                          {{"option", std::string(option)}, {"got", std::move(got)}});
}

}  // namespace pw::page
