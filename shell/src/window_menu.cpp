/*
 * Chooses the interface language from the locale variables, gives the update menu texts for that
 * language, and answers the page's command bridge. Each answer is a JSON string; only
 * zel_check_update reaches the update service, and anything else gets an error object.
 */
#include <nlohmann/json.hpp>

#include "pw/shell/shell.hpp"

namespace pw::shell {

bool interface_is_french(const char* language, const char* lc_all, const char* lc_messages,
                         const char* lang) {
  // The first set, non-empty variable decides, in this order; "fr_CA.UTF-8" gives primary "fr" and
  // true, while LANGUAGE "de:fr" uses only "de" and gives false.
  for (const char* value : {language, lc_all, lc_messages, lang}) {
    if (value == nullptr || value[0] == '\0') continue;
    std::string_view first(value);
    first = first.substr(0, first.find(':'));
    std::string_view primary = first.substr(0, first.find_first_of("_-.@"));
    return primary == "fr" || primary == "FR" || primary == "Fr";
  }
  return false;
}

MenuTexts menu_texts(bool french) {
  if (french) {
    return {"Rechercher les mises à jour…", "Rechercher automatiquement les mises à jour"};
  }
  return {"Check for updates…", "Check for updates automatically"};
}

std::string UnavailableUpdates::check_from_page() {
  return R"({"outcome":"unavailable","version":null})";
}

std::string answer_command(std::string_view request, UpdateService& updates) {
  // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object below.
  auto parsed = nlohmann::json::parse(request, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    return R"({"error":"malformed command"})";
  }
  const std::string& command = parsed["cmd"].get_ref<const std::string&>();
  if (command == "zel_check_update") return updates.check_from_page();
  nlohmann::json error = {{"error", "unknown command " + command}};
  // Replacing invalid UTF-8 keeps dump from throwing when the unknown command name holds bad
  // bytes.
  return error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pw::shell
